// Projects from the desktop: the file named on the command line and files dropped on the window.
#include "app/DesktopOpen.h"
#include "app/FormMain.h"

#include "core/Paths.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

QString ProjectFileArgument(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return {};
}

QStringList DroppedProjectFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".talvoprj"), Qt::CaseInsensitive))
            files << url.toLocalFile();
    return files;
}

void OpenProjectArgument(TForm1& form, const QStringList& arguments) {
    const QString path = ProjectFileArgument(arguments);
    if (!path.isEmpty())
        form.OpenProjectFromDesktop(path);
}

void TForm1::OpenProjectFromDesktop(const QString& path) {
    if (closing_ || busyWithTable())
        return;
    project_.itmProjectClick(path);
}

namespace {
// Drags over any widget of the main window (the memos included, which would take the address as
// text): a project file is accepted by the window and opened after the drop has ended.
class ProjectDropFilter : public QObject {
public:
    explicit ProjectDropFilter(TForm1* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != form_)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files =
            drop->mimeData() ? DroppedProjectFiles(drop->mimeData()->urls()) : QStringList();
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            // The first project; its questions come after the drag has ended.
            QTimer::singleShot(0, form_, [form = QPointer<TForm1>(form_), path = files.first()] {
                if (form)
                    form->OpenProjectFromDesktop(path);
            });
        }
        return true;
    }

private:
    TForm1* form_;
};
} // namespace

void TForm1::installProjectDrop() {
    setAcceptDrops(true);
    qApp->installEventFilter(new ProjectDropFilter(this));
}
