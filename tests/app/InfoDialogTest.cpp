#include "app/InfoDialog.h"
#include "core/Messages.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

TEST(InfoDialog, ShowsTheCountsAndClosesWithResultOne) {
    LanguageIndex = 1;
    TfrmInfo dialog(20, 0, 20);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Инфо"));
    EXPECT_EQ(dialog.size(), QSize(185, 143));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Break-Chip"));
    EXPECT_EQ(dialog.PanelRdTitle->text(), QStringLiteral("Read"));
    EXPECT_EQ(dialog.PanelMatchTitle->text(), QStringLiteral("Matched"));
    EXPECT_EQ(dialog.PanelRd->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.PanelAdd->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog.PanelMatch->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.ButtonClose->text(), QStringLiteral("Close"));
    QTimer::singleShot(0, dialog.ButtonClose, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), 1);

    LanguageIndex = 0;
    TfrmInfo russian(4294967295u, 1, 2);
    EXPECT_EQ(russian.PanelAddTitle->text(), QString::fromUtf8("Добавлено"));
    EXPECT_EQ(russian.PanelRd->text(), QStringLiteral("4294967295"));
}

TEST(InfoDialog, StaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const QSize size(185, 143);
    EXPECT_EQ(TfrmInfo::KeepOnScreen({-20, -5}, size, screen), QPoint(0, 0));
    EXPECT_EQ(TfrmInfo::KeepOnScreen({700, 500}, size, screen), QPoint(615, 457));
    EXPECT_EQ(TfrmInfo::KeepOnScreen({100, 100}, size, screen), QPoint(100, 100));
}
