/*
 * Builds the bytes and settings of a simulated instrument from a text file of [section] lines and
 * key = value lines. Parser::run reads the stream line by line. apply stores each value either
 * straight into the Scenario or into the parser's pending state: listed records, materials,
 * positional damage, the screen pattern and the seeds. finish must then be called once to turn
 * that state into the material block, the archive records (generated ones first, then listed
 * ones), damage, the screen image and the EEPROM contents. Records and the material block carry
 * CRCs from crc32Words, and their text fields are stored in Windows-1251 with a length prefix. The
 * generators are seeded, so the same scenario gives the same bytes each time.
 */
#include "SimScenario.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

// Each 4-byte group is read little-endian and XORed into the register, which is then shifted
// MSB-first through 32 polynomial steps. The caller must supply 4 * wordCount readable bytes.
// Passing an earlier result as `initial` continues a CRC over more data.
uint32_t crc32Words(const uint8_t* data, int wordCount, uint32_t initial) {
    uint32_t x = initial;
    for (int w = 0; w < wordCount; ++w) {
        const uint8_t* p = data + 4 * w;
        x ^= static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        for (int bit = 0; bit < 32; ++bit)
            x = (x & 0x80000000u) ? (x << 1) ^ 0x04C11DB7u : (x << 1);
    }
    return x;
}

// The lead byte gives the sequence length and its payload bits, and each following byte adds its
// low 6 bits. Only ASCII, the basic Cyrillic block, the two Yo letters and the numero sign get a
// single-byte form.
std::string utf8ToCp1251(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else {
            cp = c & 0x07;
            len = 4;
        }
        // A sequence that runs past the end of the input ends the loop, so the partial character
        // is not emitted at all.
        if (i + static_cast<size_t>(len) > text.size())
            break;
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(len);
        // The U+0410..U+044F block maps linearly onto 0xC0..0xFF. For example, U+0416 is 6 above
        // U+0410, so it becomes 0xC0 + 6 = 0xC6.
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp >= 0x0410 && cp <= 0x044F)
            out += static_cast<char>(0xC0 + (cp - 0x0410));
        else if (cp == 0x0401)
            out += static_cast<char>(0xA8);
        else if (cp == 0x0451)
            out += static_cast<char>(0xB8);
        else if (cp == 0x2116)
            out += static_cast<char>(0xB9); // numero sign
        else
            out += '?';
    }
    return out;
}

namespace {

// A record is 13 CRC-covered 32-bit words (52 bytes) followed by the 4-byte CRC at offset 52.
constexpr int kRecordSize = 56;

// xorshift64*: the same seed always gives the same archive.
class Random {
public:
    // The seed is scrambled by a multiply-add, so small seeds such as 0, 1 and 2 start from very
    // different states. A zero state is replaced with 1 because the xorshift steps would keep a
    // zero state at zero forever.
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
        if (state_ == 0)
            state_ = 1;
    }
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // In [lo, hi].
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // The top 53 bits of next() are divided by 2^53, which gives a fraction in [0, 1), so the
    // result lies in [lo, hi).
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
    }
    // This compares range(0, 99) with `percent`, so chance(0) is always false and chance(100) is
    // always true.
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    uint64_t state_;
};

// A material's name and three coefficients. They are written into the material block, and
// generated records that use the material copy them.
struct Material {
    std::string name; // UTF-8
    float a0 = 0, a1 = 1, a2 = 0;
};

std::vector<Material> defaultMaterials() {
    return {{"Бетон тяжелый", 0.0f, 1.0f, 0.0f},      {"Бетон легкий", 0.0f, 0.92f, 0.0f},
            {"Фундамент ФЛ-1", 1.2f, 0.95f, 0.0008f}, {"Колонны К-2", -0.5f, 1.05f, 0.0005f},
            {"Плита П-3", 0.8f, 0.98f, 0.0f},         {"Ригель Р-1", 0.0f, 1.02f, 0.0002f},
            {"Без имени-5", 0.0f, 1.0f, 0.0f},        {"Без имени-6", 0.0f, 1.0f, 0.0f}};
}

void putFloat(uint8_t* p, float v) {
    std::memcpy(p, &v, 4);
} // little-endian host
// The bytes are written explicitly low byte first, so the layout does not depend on the host's
// byte order.
void putU16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void putU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// Fills a 21-byte field with a length byte and at most 20 text bytes. The text is converted before
// it is truncated, so the cut and the length count Windows-1251 bytes. Bytes after the text are
// left as they were, which is zero in the freshly allocated buffers used here.
void putShortText(uint8_t* field, const std::string& utf8) {
    std::string bytes = utf8ToCp1251(utf8);
    if (bytes.size() > 20)
        bytes.resize(20);
    field[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
}

// Layout: eight 21-byte name fields at 0..167, their CRC at 168, eight 12-byte float triples at
// 172..267, and their CRC at 268, for 272 bytes in all. For example, slot k = 2 has its name at 42
// and its floats at 196, 200 and 204. Entries beyond eight are ignored, and missing slots stay
// zero.
std::vector<uint8_t> materialBlock(const std::vector<Material>& materials) {
    std::vector<uint8_t> block(272, 0);
    for (size_t k = 0; k < 8 && k < materials.size(); ++k) {
        putShortText(&block[21 * k], materials[k].name);
        putFloat(&block[172 + 12 * k], materials[k].a0);
        putFloat(&block[176 + 12 * k], materials[k].a1);
        putFloat(&block[180 + 12 * k], materials[k].a2);
    }
    // 42 words are 168 bytes, which is exactly the name area.
    putU32(&block[168], crc32Words(block.data(), 42));
    // 24 words are 96 bytes, which is the eight 12-byte coefficient triples.
    putU32(&block[268], crc32Words(&block[172], 24));
    return block;
}

// One record before encoding. A [record] section starts from these defaults and overrides only the
// keys it names.
struct RecordFields {
    int number = -1; // -1: next number
    int year = 2026, month = 3, day = 2, hour = 9, minute = 0, second = 0;
    std::string material = "Бетон тяжелый";
    int conditions = 0x01;
    float a0 = 0, a1 = 1, a2 = 0, force = 30, slip = 0;
    std::string damage;
};

// Layout: the number at 0..1, then second, minute, hour, day and month at 2..6, and the year minus
// 2000 in one byte at 7 (2026 is stored as 26). The material field is at 8..28, conditions at 29,
// bytes 30..31 stay zero, the five floats are at 32..51, and the CRC of the first 13 words is at
// 52.
std::vector<uint8_t> buildRecord(const RecordFields& f, int number) {
    std::vector<uint8_t> r(kRecordSize, 0);
    putU16(&r[0], static_cast<unsigned>(number));
    r[2] = static_cast<uint8_t>(f.second);
    r[3] = static_cast<uint8_t>(f.minute);
    r[4] = static_cast<uint8_t>(f.hour);
    r[5] = static_cast<uint8_t>(f.day);
    r[6] = static_cast<uint8_t>(f.month);
    r[7] = static_cast<uint8_t>((f.year - 2000) & 0xFF);
    putShortText(&r[8], f.material);
    r[29] = static_cast<uint8_t>(f.conditions);
    putFloat(&r[32], f.a0);
    putFloat(&r[36], f.a1);
    putFloat(&r[40], f.a2);
    putFloat(&r[44], f.force);
    putFloat(&r[48], f.slip);
    putU32(&r[52], crc32Words(r.data(), 13));
    return r;
}

// Damage kinds: "crc" (stored CRC wrong), "zero" / "ffff" (number 0 / 0xFFFF with a correct CRC).
bool damageRecord(std::vector<uint8_t>& r, const std::string& kind) {
    // "crc" flips the low bit of the stored CRC so that the check fails. "zero" and "ffff"
    // overwrite the number and recompute the CRC, so only the number is wrong. Any other kind
    // returns false and leaves the record untouched.
    if (kind == "crc") {
        r[52] ^= 0x01;
    } else if (kind == "zero" || kind == "ffff") {
        putU16(&r[0], kind == "zero" ? 0u : 0xFFFFu);
        putU32(&r[52], crc32Words(r.data(), 13));
    } else {
        return false;
    }
    return true;
}

// Expects month 1..12. February gets 29 days in any year divisible by 4.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[month - 1];
}

// Results of a working day on sites: tests every few minutes, 9:00 to 17:00, a few days apart.
std::vector<RecordFields> generateRecords(int count, uint64_t seed, const std::vector<Material>& materials) {
    // The first test falls at 9:00..9:40 and each later one 3..35 minutes after the previous one.
    // Past 17:00, or on an 8% chance, the schedule jumps 1..4 days ahead, restarts at 9:00..9:50
    // and picks a new material. Otherwise there is a 15% chance of switching material. Every draw
    // happens in a fixed order, so reordering calls changes every later value for a given seed.
    Random rnd(seed);
    std::vector<RecordFields> out;
    int year = 2026, month = 3, day = 2, minutes = 9 * 60 + rnd.range(0, 40);
    // Generated records use at most the first six materials, so slots 7 and 8 appear only in
    // listed records.
    const int usable = std::max<int>(1, std::min<int>(6, static_cast<int>(materials.size())));
    int material = rnd.range(0, usable - 1);
    for (int i = 0; i < count; ++i) {
        RecordFields f;
        if (i > 0) {
            minutes += rnd.range(3, 35);
            if (minutes > 17 * 60 || rnd.chance(8)) { // next site visit
                day += rnd.range(1, 4);
                // Rolls an overflowing day into the following months and years. For example, April
                // 30 plus 3 days gives day 33, and 33 - 30 = 3 gives May 3.
                while (day > daysInMonth(year, month)) {
                    day -= daysInMonth(year, month);
                    if (++month > 12) {
                        month = 1;
                        ++year;
                    }
                }
                minutes = 9 * 60 + rnd.range(0, 50);
                material = rnd.range(0, usable - 1);
            } else if (rnd.chance(15)) {
                material = rnd.range(0, usable - 1);
            }
        }
        f.year = year;
        f.month = month;
        f.day = day;
        // Minutes past midnight are split into hour and minute, so 545 becomes 9:05.
        f.hour = minutes / 60;
        f.minute = minutes % 60;
        f.second = rnd.range(0, 59);
        const Material& m = materials[static_cast<size_t>(material)];
        f.material = m.name;
        f.a0 = m.a0;
        f.a1 = m.a1;
        f.a2 = m.a2;
        const bool anchor48 = rnd.chance(60);
        const bool heat = rnd.chance(20);
        const bool aggregate = rnd.chance(20);
        const int group = rnd.chance(75) ? 0 : rnd.range(1, 3);
        // The force range depends on the anchor flag, and "strong" means above 40 with the flag
        // set or above 20 without it.
        double force = anchor48 ? rnd.uniform(14.0, 52.0) : rnd.uniform(7.0, 26.0);
        const bool strong = anchor48 ? force > 40.0 : force > 20.0;
        // Bit 0 is the anchor flag, bit 1 heat, bit 2 strong and bit 3 aggregate. Bits 4..5 hold
        // the group 0..3, and group 0 is drawn 75% of the time.
        f.conditions = (anchor48 ? 0x01 : 0) | (heat ? 0x02 : 0) | (strong ? 0x04 : 0) |
                       (aggregate ? 0x08 : 0) | (group << 4);
        // Truncates toward zero at two decimals, so 32.5678 gives 3256 and then 32.56.
        f.force = static_cast<float>(static_cast<int>(force * 100.0) / 100.0);
        // On a 55% chance the slip is 0.2..2.8 in steps of 0.1; otherwise it is 0.
        f.slip = rnd.chance(55) ? static_cast<float>(rnd.range(2, 28) / 10.0) : 0.0f;
        out.push_back(f);
    }
    return out;
}

// 5 x 7 glyphs, rows top to bottom.
struct Glyph {
    char c;
    // Each row string has five characters, and '#' marks a lit pixel.
    const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
};

// The screen is 128x64 pixels in 1024 bytes: 8 pages of 128 column bytes, with pixel y at bit y %
// 8 of byte (y / 8) * 128 + x. For example, (5, 12) is byte 133, bit 4. Coordinates off the screen
// are ignored, so text is clipped rather than wrapped.
void setPixel(std::vector<uint8_t>& screen, int x, int y) {
    if (x < 0 || x >= 128 || y < 0 || y >= 64)
        return;
    screen[static_cast<size_t>((y / 8) * 128 + x)] |= static_cast<uint8_t>(1u << (y % 8));
}

// Each character takes a 6-pixel cell: a 5-pixel glyph and a 1-pixel gap. The glyph is found by a
// linear search of kFont. A character without a glyph still advances x, leaving a blank cell.
void drawText(std::vector<uint8_t>& screen, int x, int y, const std::string& text) {
    for (char c : text) {
        for (const Glyph& g : kFont) {
            if (g.c != c)
                continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row][col] == '#')
                        setPixel(screen, x + col, y + row);
        }
        x += 6;
    }
}

// Draws a border, a rule at y = 12 under the title, and five text lines. Only the archive line
// changes, with the final record count.
std::vector<uint8_t> demoScreen(size_t recordCount) {
    std::vector<uint8_t> screen(1024, 0);
    for (int x = 0; x < 128; ++x) {
        setPixel(screen, x, 0);
        setPixel(screen, x, 63);
        setPixel(screen, x, 12);
    }
    for (int y = 0; y < 64; ++y) {
        setPixel(screen, 0, y);
        setPixel(screen, 127, y);
    }
    drawText(screen, 34, 3, "TALVO-SB.7");
    drawText(screen, 6, 17, "ARCHIVE: " + std::to_string(recordCount));
    drawText(screen, 6, 28, "F= 32.50 KN");
    drawText(screen, 6, 39, "R= 28.43 MPA");
    drawText(screen, 6, 50, "B 20   12:05:31");
    return screen;
}

// 0x55 and 0xAA have opposite bit patterns, so alternating them between columns lights pixels
// whose neighbours in both directions are dark, giving a checkerboard.
std::vector<uint8_t> checkerScreen() {
    std::vector<uint8_t> screen(1024);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = (i % 2) ? 0xAA : 0x55;
    return screen;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Always returns at least one part, and empty parts are kept and trimmed. For example, "a,,b"
// gives "a", "" and "b".
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(trim(cur));
    return parts;
}

// Keeps a reference to the Scenario it fills, so that Scenario must outlive the parser.
class Parser {
public:
    explicit Parser(Scenario& s) : s_(s) {}

    void warn(int line, const std::string& text) {
        s_.warnings.push_back("line " + std::to_string(line) + ": " + text);
    }

    // Base 0 accepts "0x" hex and leading-zero octal, so "010" gives 8. The whole string must be
    // consumed, so "12abc" is rejected.
    bool toInt(const std::string& v, int64_t& out) {
        if (v.empty())
            return false;
        char* end = nullptr;
        const long long x = std::strtoll(v.c_str(), &end, 0);
        if (*end != '\0')
            return false;
        out = x;
        return true;
    }
    // The whole string must be a number; trailing text makes the call fail and leaves `out`
    // unchanged.
    bool toFloat(const std::string& v, float& out) {
        if (v.empty())
            return false;
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        if (*end != '\0')
            return false;
        out = static_cast<float>(x);
        return true;
    }
    // Matching ignores case. On an unrecognised word, `out` keeps its previous value.
    bool toBool(const std::string& v, bool& out) {
        const std::string l = lower(v);
        if (l == "yes" || l == "true" || l == "on" || l == "1")
            out = true;
        else if (l == "no" || l == "false" || l == "off" || l == "0")
            out = false;
        else
            return false;
        return true;
    }
    // Parses a comma list of command:transfer[:bytes]. For example, "3:2:10, 5:1" gives {3,2,10}
    // and {5,1,-1}. Items before a bad item have already been appended when false is returned.
    bool toFaults(const std::string& v, std::vector<FaultPoint>& out) {
        for (const std::string& item : split(v, ',')) {
            if (item.empty())
                continue;
            const std::vector<std::string> p = split(item, ':');
            int64_t c = 0, t = 0, b = -1;
            if (p.size() < 2 || p.size() > 3 || !toInt(p[0], c) || !toInt(p[1], t) ||
                (p.size() == 3 && !toInt(p[2], b)))
                return false;
            out.push_back({static_cast<int>(c), static_cast<int>(t), static_cast<int>(b)});
        }
        return true;
    }

    // Lines before any section header have an empty section, so apply rejects them with a warning.
    // Keys are lowercased but values keep their case.
    void run(std::istream& in) {
        std::string raw;
        int lineNo = 0;
        while (std::getline(in, raw)) {
            ++lineNo;
            // A UTF-8 byte order mark is removed only from the first line, before trimming.
            if (lineNo == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
                raw.erase(0, 3);
            const std::string line = trim(raw);
            if (line.empty() || line[0] == '#' || line[0] == ';')
                continue;
            if (line.front() == '[') {
                if (line.back() != ']') {
                    warn(lineNo, "bad section line");
                    continue;
                }
                section_ = lower(trim(line.substr(1, line.size() - 2)));
                // Each [record] header appends a record with default fields, which the keys that
                // follow then fill. Records keep their file order.
                if (section_ == "record")
                    listed_.emplace_back();
                else if (section_ != "device" && section_ != "archive" && section_ != "materials" &&
                         section_ != "screen" && section_ != "eeprom" && section_ != "fault")
                    warn(lineNo, "unknown section [" + section_ + "]");
                continue;
            }
            // The split is at the first '=', so values may contain '='.
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                warn(lineNo, "expected key = value");
                continue;
            }
            const std::string key = lower(trim(line.substr(0, eq)));
            const std::string value = trim(line.substr(eq + 1));
            if (!apply(key, value))
                warn(lineNo, "[" + section_ + "] " + key + " = " + value + " not understood");
        }
    }

    // Dispatches on the current section. It returns false for an unknown key or an unparsable
    // value, and run reports that as a warning. For keys tested together with toInt, a bad number
    // fails the condition and reaches the section's final return false. Whole numbers are narrowed
    // to int for int fields.
    bool apply(const std::string& key, const std::string& v) {
        int64_t n = 0;
        if (section_ == "device") {
            if (key == "present")
                return toBool(v, s_.present);
            if (key == "appear_after" && toInt(v, n))
                return s_.appearAfter = static_cast<int>(n), true;
            if (key == "latency_ms" && toInt(v, n))
                return s_.latencyMs = static_cast<int>(n), true;
            // identity and identity_hex both replace the same field, so the later line wins. The
            // hex form stores the bytes without conversion.
            if (key == "identity")
                return s_.identity = utf8ToCp1251(v), true;
            if (key == "identity_hex")
                return hexBytes(v, s_.identity);
            if (key == "identity_length" && toInt(v, n))
                return s_.identityLength = n, true;
            if (key == "clock_ack" && toInt(v, n))
                return s_.clockAck = static_cast<int>(n), true;
            if (key == "write_ack" && toInt(v, n))
                return s_.writeAck = static_cast<int>(n), true;
            if (key == "faults_once")
                return toBool(v, s_.faultsOnce);
            if (key == "trace")
                return s_.tracePath = v, true;
            return false;
        }
        if (section_ == "archive") {
            if (key == "version" && toInt(v, n))
                return s_.version = static_cast<int>(n), true;
            if (key == "record_size" && toInt(v, n))
                return s_.headerRecordSize = static_cast<int>(n), true;
            if (key == "count")
                return toInt(v, s_.headerCount);
            if (key == "header_length")
                return toInt(v, s_.headerLength);
            if (key == "reply_count")
                return toInt(v, s_.replyCount);
            if (key == "reply_record_size")
                return toInt(v, s_.replyRecordSize);
            // The replies count records in 16 bits: more could never be sent (and a
            // mistyped count must not generate billions).
            if (key == "generate" && toInt(v, n) && n >= 0 && n <= 65535)
                return generate_ = static_cast<int>(n), true;
            if (key == "seed" && toInt(v, n))
                return seed_ = static_cast<uint64_t>(n), true;
            if (key == "first_number" && toInt(v, n))
                return firstNumber_ = static_cast<int>(n), true;
            // Parses a comma list of position:kind with 1-based positions into the final record
            // list, such as "3:crc, 10:zero". It is applied in finish after all records exist.
            if (key == "damage") {
                for (const std::string& item : split(v, ',')) {
                    if (item.empty())
                        continue;
                    const std::vector<std::string> p = split(item, ':');
                    int64_t pos = 0;
                    if (p.size() != 2 || !toInt(p[0], pos) ||
                        (p[1] != "crc" && p[1] != "zero" && p[1] != "ffff"))
                        return false;
                    damage_.emplace_back(static_cast<int>(pos), p[1]);
                }
                return true;
            }
            return false;
        }
        if (section_ == "record") {
            // back() is valid because entering a record section always appends a record.
            RecordFields& r = listed_.back();
            if (key == "number" && toInt(v, n))
                return r.number = static_cast<int>(n), true;
            // Expects year-month-day hour:minute:second. The values are not range-checked here,
            // and the year is later stored as an offset from 2000.
            if (key == "time") {
                int Y, M, D, h, m, sec;
                if (std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &Y, &M, &D, &h, &m, &sec) != 6)
                    return false;
                r.year = Y, r.month = M, r.day = D, r.hour = h, r.minute = m, r.second = sec;
                return true;
            }
            if (key == "material")
                return r.material = v, true;
            if (key == "conditions" && toInt(v, n))
                return r.conditions = static_cast<int>(n), true;
            if (key == "a0")
                return toFloat(v, r.a0);
            if (key == "a1")
                return toFloat(v, r.a1);
            if (key == "a2")
                return toFloat(v, r.a2);
            if (key == "force")
                return toFloat(v, r.force);
            if (key == "slip")
                return toFloat(v, r.slip);
            // An unknown kind returns false and keeps the earlier damage setting.
            if (key == "damage")
                return (v == "crc" || v == "zero" || v == "ffff") && (r.damage = v, true);
            return false;
        }
        if (section_ == "materials") {
            if (key == "length")
                return toInt(v, s_.materialsLength);
            // material1..material8 replace slot N-1 with a value of the form "name; a0; a1; a2".
            if (key.size() == 9 && key.compare(0, 8, "material") == 0 && key[8] >= '1' && key[8] <= '8') {
                const std::vector<std::string> p = split(v, ';');
                Material m;
                // split always returns at least one part, so p[0] exists before the size is
                // checked.
                m.name = p[0];
                if (p.size() != 4 || !toFloat(p[1], m.a0) || !toFloat(p[2], m.a1) || !toFloat(p[3], m.a2))
                    return false;
                materials_[static_cast<size_t>(key[8] - '1')] = m;
                return true;
            }
            return false;
        }
        if (section_ == "screen") {
            if (key == "length")
                return toInt(v, s_.screenLength);
            if (key == "pattern") {
                if (v != "demo" && v != "blank" && v != "checker")
                    return false;
                return pattern_ = v, true;
            }
            if (key == "hex")
                return hexBytes(v, screenHex_) && (pattern_ = "hex", true);
            return false;
        }
        if (section_ == "eeprom") {
            if (key == "block_size" && toInt(v, n))
                return s_.eepromBlockSize = static_cast<int>(n), true;
            if (key == "block_count" && toInt(v, n))
                return s_.eepromBlockCount = static_cast<int>(n), true;
            if (key == "seed" && toInt(v, n))
                return eepromSeed_ = static_cast<uint64_t>(n), true;
            return false;
        }
        if (section_ == "fault") {
            if (key == "timeout")
                return toFaults(v, s_.timeouts);
            if (key == "short")
                return toFaults(v, s_.shorts);
            if (key == "disconnect")
                return toFaults(v, s_.disconnects);
            return false;
        }
        return false;
    }

    // Assigns to `out` only when every pair of digits parses.
    bool hexBytes(const std::string& v, std::string& out) {
        std::vector<uint8_t> bytes;
        if (!hexBytes(v, bytes))
            return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
    // Whitespace anywhere is ignored, so "0A 1b ff" gives three bytes. An odd number of digits or
    // a non-hex character gives false.
    bool hexBytes(const std::string& v, std::vector<uint8_t>& out) {
        std::string digits;
        for (char c : v)
            if (!std::isspace(static_cast<unsigned char>(c)))
                digits += c;
        if (digits.size() % 2)
            return false;
        out.clear();
        for (size_t i = 0; i < digits.size(); i += 2) {
            int64_t b = 0;
            if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
                !std::isxdigit(static_cast<unsigned char>(digits[i + 1])) ||
                !toInt("0x" + digits.substr(i, 2), b))
                return false;
            out.push_back(static_cast<uint8_t>(b));
        }
        return true;
    }

    // Order matters. The material block uses any replaced materials, and generated records come
    // before listed ones. Per-record damage is applied as each record is built, and positional
    // damage afterwards, so positions count the full list.
    void finish() {
        s_.materials = materialBlock(materials_);
        std::vector<RecordFields> all = generateRecords(generate_, seed_, materials_);
        all.insert(all.end(), listed_.begin(), listed_.end());
        int number = firstNumber_;
        for (const RecordFields& f : all) {
            // A record without its own number continues from the previous record's number + 1.
            // With first_number 1, two generated records get 1 and 2. A listed record numbered 100
            // followed by an unnumbered one gives 100 and 101.
            const int recordNumber = f.number >= 0 ? f.number : number;
            number = recordNumber + 1;
            s_.records.push_back(buildRecord(f, recordNumber));
            if (!f.damage.empty())
                damageRecord(s_.records.back(), f.damage);
        }
        for (const auto& [position, kind] : damage_) {
            // Positions are 1-based. A position outside the list adds a warning and damages
            // nothing.
            if (position < 1 || static_cast<size_t>(position) > s_.records.size())
                s_.warnings.push_back("damage: no record " + std::to_string(position));
            else
                damageRecord(s_.records[static_cast<size_t>(position - 1)], kind);
        }

        // The demo screen counts every record, listed ones included. Hex bytes are used as given,
        // whatever their length.
        if (pattern_ == "demo")
            s_.screen = demoScreen(s_.records.size());
        else if (pattern_ == "checker")
            s_.screen = checkerScreen();
        else if (pattern_ == "hex")
            s_.screen = screenHex_;
        else
            s_.screen.assign(1024, 0);

        // The size is block size times block count, with a negative count treated as 0 and the
        // total capped at 16 MiB. The defaults give 128 * 64 = 8192 bytes, and a negative product
        // is clamped to 0 below.
        const int64_t eepromSize = std::min<int64_t>(
            int64_t{s_.eepromBlockSize} * std::max(0, s_.eepromBlockCount), int64_t{16} * 1024 * 1024);
        Random rnd(eepromSeed_);
        s_.eeprom.resize(static_cast<size_t>(std::max<int64_t>(0, eepromSize)));
        // The first 8 bytes of each 64-byte span hold the low byte of their own offset, so offset
        // 130 (130 % 64 = 2) holds 0x82. The other bytes take the top byte of each generator
        // output.
        for (size_t i = 0; i < s_.eeprom.size(); ++i)
            s_.eeprom[i] =
                (i % 64 < 8) ? static_cast<uint8_t>(i & 0xFF) : static_cast<uint8_t>(rnd.next() >> 56);
    }

private:
    Scenario& s_;
    // The current section in lower case, empty until the first header.
    std::string section_;
    std::vector<RecordFields> listed_;
    // Starts with the eight default materials, so the block is full even without a [materials]
    // section.
    std::vector<Material> materials_ = defaultMaterials();
    std::vector<std::pair<int, std::string>> damage_;
    // Without a generate key, only listed records are produced.
    int generate_ = 0;
    uint64_t seed_ = 1;
    int firstNumber_ = 1;
    // One of "demo", "blank", "checker" or "hex", chosen by the last valid screen key.
    std::string pattern_ = "demo";
    std::vector<uint8_t> screenHex_;
    uint64_t eepromSeed_ = 7;
};

} // namespace

// finish runs even when the file cannot be read, so the material block, screen and EEPROM are
// still built, with no records. An empty path runs the built-in text, which gives 10 generated
// records from seed 1.
Scenario loadScenario(const std::string& path) {
    Scenario s;
    Parser parser(s);
    if (path.empty()) {
        std::istringstream defaults("[archive]\ngenerate = 10\nseed = 1\n");
        parser.run(defaults);
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            s.warnings.push_back("cannot read " + path);
        else
            parser.run(in);
    }
    parser.finish();
    return s;
}

} // namespace sim
