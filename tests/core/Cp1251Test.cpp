/*
 * Checks the CP1251 conversions: Cyrillic text maps to one byte per character and back, a
 * character outside the code page becomes "?", and every one of the 256 bytes survives a round
 * trip.
 */
#include "core/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, RoundTripsCyrillicAndMarksUnmappable) {
    const QString text = QString::fromUtf8("Бетон тяжёлый №5 «Ё» €");
    const QByteArray bytes = unicodeToCp1251(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC1); // Б
    EXPECT_EQ(cp1251ToUnicode(bytes), text);
    EXPECT_EQ(unicodeToCp1251(QString::fromUtf8("日")), QByteArray("?"));
    QByteArray all(256, 0);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(unicodeToCp1251(cp1251ToUnicode(all)), all);
}
