/*
 * Wraps libusb 0.1 loaded with dlopen. Initialize resolves the ten entry points into a local table
 * and installs it only when every one is present; FindDevice walks the bus list for the vendor and
 * product ids, then opens, configures and claims the device; the transfers move bulk data with a
 * fixed time-out. The library handle, device handle and entry-point table are state shared by all
 * these calls, so FindDevice and the transfers need a successful Initialize first, and Close and
 * the destructor release the device before unloading the library. Negative library results become
 * Russian or English texts through a table keyed by error numbers.
 */
#include "device/LibUSB.h"

#include "core/Messages.h"
#include "core/StatusSink.h"
#include "device/UsbLog.h"

#include <QFile>
#include <QStringList>
#include <usb.h>

#include <cerrno>
#include <dlfcn.h>

namespace {

// Time-out code of the library: the Windows build reports -116, Linux -ETIMEDOUT (-110).
#ifdef _WIN32
constexpr int kTimedOut = 116;
#else
constexpr int kTimedOut = ETIMEDOUT;
#endif

// One row of the error table; LibUsbErrorText falls back to ru when en is null.
struct ErrorText {
    int code; // negative
    const char* ru;
    const char* en; // nullptr: the Russian text in both languages
};

// Keyed by the C run-time error numbers so that each platform's numbers find the text of the
// same meaning.
const ErrorText kErrorTexts[] = {
    {-EPERM, "LibUsb: Операция запрещена", "LibUsb: Operation not permitted"},
    {-ENOENT, "LibUsb: Нет такого файла или папки", "LibUsb: No entry, ENOFILE, no such file or directory"},
    {-ESRCH, "LibUsb: Нет такого процесса", "LibUsb: No such process"},
    {-EINTR, "LibUsb: Прерванный вызов функции", "LibUsb: Interrupted function call"},
    {-EIO, "LibUsb: Ошибка ввода/вывода", "LibUsb: I/O error"},
    {-ENXIO, "LibUsb: Нет такого устройства или адреса", "LibUsb: No such device or address"},
    {-E2BIG, "LibUsb: Слишком длинный список аргументов", "LibUsb: Arg list too long"},
    {-ENOEXEC, "LibUsb: Ошибка формата", "LibUsb: Exec format error"},
    {-EBADF, "LibUsb: Неверный дескриптор", "LibUsb: Bad file descriptor"},
    {-ECHILD, "LibUsb: Нет порожденных процессов", "LibUsb: No child processes"},
    {-EAGAIN, "LibUsb: Ресурс временно недоступен", "LibUsb: Resource temporarily unavailable"},
    {-ENOMEM, "LibUsb: Не хватает места", "LibUsb: Not enough space"},
    {-EACCES, "LibUsb: Доступ запрещен", "LibUsb: Permission denied"},
    {-EFAULT, "LibUsb: Неверный адрес", "LibUsb: Bad address"},
    {-EBUSY, "LibUsb: strerror reports \"Resource device\"", nullptr},
    {-EEXIST, "LibUsb: Файл существует", "LibUsb: File exists"},
    {-EXDEV, "LibUsb: Неправильная ссылка", "LibUsb: Improper link (cross-device link?)"},
    {-ENODEV, "LibUsb: Нет такого устройства", "LibUsb: No such device"},
    {-ENOTDIR, "LibUsb: Нет такой папки", "LibUsb: Not a directory"},
    {-EISDIR, "LibUsb: Is a directory", nullptr},
    {-EINVAL, "LibUsb: Неправильный аргумент", "LibUsb: Invalid argument"},
    {-ENFILE, "LibUsb: Слишком много открытых файлов в системе", "LibUsb: Too many open files in system"},
    {-EMFILE, "LibUsb: Слишком много открытых файлов", "LibUsb: Too many open files"},
    {-ENOTTY, "LibUsb: Неправильная операция ввода/вывода", "LibUsb: Inappropriate I/O control operation"},
    {-EFBIG, "LibUsb: Файл слишком велик", "LibUsb: File too large"},
    {-ENOSPC, "LibUsb: Нет свободного места на устройстве", "LibUsb: No space left on device"},
    {-ESPIPE, "LibUsb: Invalid seek (seek on a pipe?)", nullptr},
    {-EROFS, "LibUsb: Файловая система только для чтения", "LibUsb: Read-only file system"},
    {-EMLINK, "LibUsb: Слишком много ссылок", "LibUsb: Too many links"},
    {-EPIPE, "LibUsb: Обрыв в канале", "LibUsb: Broken pipe"},
    {-EDOM, "LibUsb: Domain error (math functions)", nullptr},
    {-ERANGE, "LibUsb: Результат слишком велик (или мал)", "LibUsb: Result too large (possibly too small)"},
    {-ENAMETOOLONG, "LibUsb: Слишком длинное имя файла", "LibUsb: Filename too long"},
    {-ENOTEMPTY, "LibUsb: Папка не пуста", "LibUsb: Directory not empty"},
    {-kTimedOut, "LibUsb: Тайм-аут", "LibUsb: Time-out"},
};

// Stores the symbol, possibly null, into slot and reports whether it was found; in the && chain of
// Initialize resolution stops at the first missing name.
template <typename F> bool resolve(void* library, const char* name, F& slot) {
    void* symbol = dlsym(library, name);
    slot = reinterpret_cast<F>(symbol);
    return symbol != nullptr;
}

} // namespace

const MsgPair MsgNotConnected{
    "Прибор не подключен к шине USB или выключен. Включите прибор, подключите его к шине USB и "
    "перезапустите программу.",
    "The device is not connected to the USB bus or is switched off. Switch the device on, connect it to "
    "the USB bus and restart the program."};

LibUSB::LibUSB(UsbLog* log) : log_(log) {}

LibUSB::~LibUSB() {
    releaseSilently();
}

void LibUSB::releaseSilently() {
    // usb_close is called only when the table is installed, and fn_ is reset on every release.
    if (device_ && fn_.usb_close)
        fn_.usb_close(device_);
    device_ = nullptr;
    // Clearing the table before dlclose leaves no pointers into the unloaded library.
    fn_ = EntryPoints{};
    if (library_)
        dlclose(library_);
    library_ = nullptr;
}

void LibUSB::log(const QString& text) {
    if (log_)
        log_->LogUSBWrite(text);
}

QString LibUSB::libraryFileName() {
    // An unset or empty variable gives the default file name.
    const QString fromEnv = qEnvironmentVariable("TALVOSB7_USB_LIBRARY");
    return fromEnv.isEmpty() ? QStringLiteral("libusb-0.1.so.4") : fromEnv;
}

QString LibUSB::notConnectedText() {
    return Msg(MsgNotConnected);
}

QString LibUSB::notConnectedText(int languageIndex) {
    return QString::fromUtf8(languageIndex == 0 ? MsgNotConnected.ru : MsgNotConnected.en);
}

int LibUSB::Initialize() {
    log(QStringLiteral("============================="));
    log(QStringLiteral("=    Initialize LibUsb      ="));
    log(QStringLiteral("============================="));
    // A loaded library always has its complete table (an incomplete load is released), so a
    // repeated call only writes the banner and returns.
    if (library_)
        return kLibraryReady;

    const QString file = libraryFileName();
    log(QStringLiteral("LoadLibrary(\"%1\");").arg(file));
    // RTLD_NOW resolves the library's own symbols at load time, so a library that cannot link
    // fails here; RTLD_LOCAL keeps its symbols out of the global namespace.
    library_ = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        return kLoadFailed;
    log(QStringLiteral("LibUsb loaded!"));
    log(QStringLiteral("Library initialize..."));

    // Resolved into a local table so fn_ keeps its null pointers when a name is missing.
    EntryPoints fn;
    const bool complete = resolve(library_, "usb_init", fn.usb_init) &&
                          resolve(library_, "usb_find_busses", fn.usb_find_busses) &&
                          resolve(library_, "usb_find_devices", fn.usb_find_devices) &&
                          resolve(library_, "usb_get_busses", fn.usb_get_busses) &&
                          resolve(library_, "usb_open", fn.usb_open) &&
                          resolve(library_, "usb_set_configuration", fn.usb_set_configuration) &&
                          resolve(library_, "usb_claim_interface", fn.usb_claim_interface) &&
                          resolve(library_, "usb_bulk_write", fn.usb_bulk_write) &&
                          resolve(library_, "usb_bulk_read", fn.usb_bulk_read) &&
                          resolve(library_, "usb_close", fn.usb_close);
    if (!complete) {
        // Let the incomplete library go; the next call loads it again.
        dlclose(library_);
        library_ = nullptr;
        return kEntryPointMissing;
    }
    fn_ = fn;
    // Called once per load, before any search.
    fn_.usb_init();
    log(QStringLiteral("Library initialized!"));
    return kLibraryReady;
}

int LibUSB::FindDevice(StatusSink& status) {
    if (!library_) { // nothing to search with: Initialize has not succeeded
        status.PrintErrorToStatusBar(notConnectedText());
        return kDeviceNotFound;
    }
    // A search that finds nothing again, with nothing changed on the bus, is not logged: a request
    // waiting for the instrument searches every cycle.
    QStringList lines{QStringLiteral("Find buses and devices...")};
    // The two counts are the changes since the previous call; both zero with an open handle lets
    // that handle be reused below.
    const int busChanges = fn_.usb_find_busses();
    const int deviceChanges = fn_.usb_find_devices();
    lines << QStringLiteral("Buses and devices found!") << QStringLiteral("Device search...");
    // The lines are collected first and written only when the device is found or a failed search
    // differs from the last, so repeated empty searches leave the log unchanged.
    const auto logLines = [this, &lines] {
        for (const QString& line : lines)
            log(line);
    };

    for (struct usb_bus* bus = fn_.usb_get_busses(); bus; bus = bus->next) {
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next) {
            // The first device with both ids on any bus is used; the loops return from inside.
            if (dev->descriptor.idVendor != kVendorId || dev->descriptor.idProduct != kProductId)
                continue;
            logLines();
            lastSearchFailed_ = false;
            // Example: a second request with the instrument still plugged in gets 0 and 0 from the
            // find calls and keeps the existing handle without reopening it.
            if (busChanges == 0 && deviceChanges == 0 && device_)
                return kDeviceFound;
            // A handle from an earlier search is let go before the device is opened again.
            if (device_)
                fn_.usb_close(device_);
            // errno is cleared so that a failed usb_open that sets no errno is reported as -ENODEV
            // rather than an older number.
            errno = 0;
            device_ = fn_.usb_open(dev);
            if (!device_) {
                // Like a refused configuration: the text goes to the status line, the device
                // counts as found and the transfers report their own errors.
                status.PrintErrorToStatusBar(LibUsbErrorText(errno > 0 ? -errno : -ENODEV));
            } else {
                const int config = fn_.usb_set_configuration(device_, kConfiguration);
                if (config < 0)
                    status.PrintErrorToStatusBar(LibUsbErrorText(config));
                const int claim = fn_.usb_claim_interface(device_, kInterface);
                if (claim < 0)
                    status.PrintErrorToStatusBar(LibUsbErrorText(claim));
            }
            log(QStringLiteral("Device found!"));
            return kDeviceFound;
        }
    }
    // Example: the first failed search logs "Device NOT found!"; later ones stay silent until the
    // library reports a bus or device change or a search succeeds and clears lastSearchFailed_.
    if (!lastSearchFailed_ || busChanges != 0 || deviceChanges != 0) {
        lines << QStringLiteral("Device NOT found!");
        logLines();
    }
    lastSearchFailed_ = true;
    // A handle to an instrument that has gone is released, so the next successful search opens a
    // new one.
    if (device_)
        fn_.usb_close(device_);
    device_ = nullptr;
    status.PrintErrorToStatusBar(notConnectedText());
    return kDeviceNotFound;
}

QString LibUSB::transferLine(const char* prefix, int length, int result, const void* buffer) const {
    QString line = QLatin1String(prefix) + QString::number(length);
    // Only a full transfer counts as OK; a short positive count matches no table row and is logged
    // as "LibUsb: Error " followed by the count.
    if (result == length) {
        line += QLatin1String(" byte(s), OK (");
        const auto* bytes = static_cast<const unsigned char*>(buffer);
        // Example: a 64-byte transfer logs 64 and the first four bytes in upper-case hex, such as
        // "(0A 1B 2C 3D)"; a 2-byte one shows both bytes.
        const int shown = length < 4 ? length : 4;
        for (int i = 0; i < shown; ++i) {
            if (i)
                line += QLatin1Char(' ');
            line += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
        }
        line += QLatin1Char(')');
    } else {
        line += QLatin1String(" byte(s), ERROR ") + LibUsbErrorText(result);
    }
    return line;
}

int LibUSB::WriteData(const void* buffer, int length) {
    int result;
    // Checked before the call so a null handle or negative length never reaches the library; the
    // negative code then takes the same logging and recording path as a library failure.
    if (!device_)
        result = -ENODEV;
    else if (length < 0)
        result = -EINVAL;
    else
        result =
            fn_.usb_bulk_write(device_, kEndpointOut, static_cast<const char*>(buffer), length, kTimeoutMs);
    log(transferLine("LibUsb WriteData(), ", length, result, buffer));
    // Only failures are recorded, so a later successful transfer leaves the error in place until
    // clearTransferError().
    if (result < 0)
        lastTransferError_ = result;
    return result;
}

int LibUSB::ReadData(void* buffer, int length) {
    int result;
    if (!device_)
        result = -ENODEV;
    else if (length < 0)
        result = -EINVAL;
    else
        result = fn_.usb_bulk_read(device_, kEndpointIn, static_cast<char*>(buffer), length, kTimeoutMs);
    log(transferLine("LibUsb ReadData(), ", length, result, buffer));
    if (result < 0)
        lastTransferError_ = result;
    return result;
}

void LibUSB::CloseDevice() {
    if (device_)
        fn_.usb_close(device_);
    device_ = nullptr;
    log(QStringLiteral("Device closed! (DeviceHandle=NULL)"));
    log(QStringLiteral("--------------"));
}

void LibUSB::Close() {
    log(QStringLiteral("LibUsb close..."));
    releaseSilently();
    log(QStringLiteral("LibUsb closed!"));
    log(QStringLiteral("============================="));
}

QString LibUSB::LibUsbErrorText(int code) {
    return LibUsbErrorText(code, LanguageIndex);
}

QString LibUSB::LibUsbErrorText(int code, int languageIndex) {
    // 0 is success and has no text.
    if (code == 0)
        return QString();
    for (const ErrorText& e : kErrorTexts) {
        // The first row whose code matches wins; English is used only for language 1 rows that
        // have an English text.
        if (e.code == code)
            return QString::fromUtf8(languageIndex == 0 || !e.en ? e.ru : e.en);
    }
    // Codes outside the table, positive ones included, get a generic text with the number.
    return QStringLiteral("LibUsb: Error ") + QString::number(code);
}
