// The status-bar progress: its texts and percentages, stepping and clamping,
// one pane at a time, the two-colour text, and painting while the event loop
// waits.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "app/textprogressctrl.h"
#include "tests/app/apptest.h"
#include "tests/gui/guitest.h"

using apptest::CStartedApp;

namespace {

// Counts the paints a widget receives.
class CPaintCounter : public QObject {
  public:
    explicit CPaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        apptest::SuppressStartupDialog();
        s = std::make_unique<CStartedApp>();
        ASSERT_TRUE(s->started);
        s->Frame().resize(900, 500);
        QTest::qWait(10);
    }
    CMainFrame& Frame() { return s->Frame(); }
    std::unique_ptr<CStartedApp> s;
};

}  // namespace

TEST_F(Progress, TextAndPercentage) {
    EXPECT_EQ(Frame().GetProgressCtrl(), nullptr);
    Frame().BeginProgress("Exporting data...  ");
    CTextProgressCtrl* bar = Frame().GetProgressCtrl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetDisplayText(), "Exporting data...  0%");
    Frame().StepProgress(42);
    EXPECT_EQ(bar->GetPos(), 42);
    EXPECT_EQ(bar->GetDisplayText(), "Exporting data...  42%");
    // The pane stands second, after the company pane, 300 pixels wide.
    EXPECT_EQ(Frame().GetCompanyPane()->text(), QStringLiteral("Veskor"));
    EXPECT_EQ(bar->width(), 300);
    EXPECT_LT(Frame().GetCompanyPane()->geometry().right(), bar->geometry().left());
    EXPECT_LT(bar->geometry().right(), Frame().GetMessagePane()->geometry().left());
    guitest::SaveScreenshot(Frame().statusBar(), "status");
    guitest::SaveScreenshot(&Frame(), "main");
}

TEST_F(Progress, StepsWrapAndPositionsClamp) {
    Frame().BeginProgress("Reading raw profile data...  ");
    CTextProgressCtrl* bar = Frame().GetProgressCtrl();
    ASSERT_NE(bar, nullptr);
    // 0 is one step of 1.
    Frame().StepProgress(0);
    EXPECT_EQ(bar->GetPos(), 1);
    struct Case {
        int percent;
        int before;
        int after;
    };
    const Case cases[] = {
        {0, 100, 1},  // one step past the end starts again from 1
        {0, 99, 100}, {150, 10, 100}, {-5, 50, 0}, {100, 0, 100}, {1, 70, 1},
    };
    for (const Case& c : cases) {
        bar->SetPos(c.before);
        Frame().StepProgress(c.percent);
        EXPECT_EQ(bar->GetPos(), c.after) << c.percent << " from " << c.before;
    }
    bar->SetPos(100);
    Frame().StepProgress(0);
    EXPECT_EQ(bar->GetDisplayText(), "Reading raw profile data...  1%");
}

TEST_F(Progress, OnePaneAtATime) {
    Frame().BeginProgress("Reading raw profile data...  ");
    Frame().StepProgress(60);
    Frame().BeginProgress("Reading raw wave data...  ");
    CTextProgressCtrl* bar = Frame().GetProgressCtrl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Frame().statusBar()->findChildren<QWidget*>(QStringLiteral("ProgressPane")).size(),
              1);
    EXPECT_EQ(bar->GetDisplayText(), "Reading raw wave data...  0%");

    Frame().EndProgress();
    EXPECT_EQ(Frame().GetProgressCtrl(), nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Without a pane a step does nothing.
    Frame().StepProgress(30);
    EXPECT_EQ(bar->GetPos(), 0);
    Frame().EndProgress();
}

TEST_F(Progress, EndsOnEveryWayOut) {
    auto failing = [] {
        CProgressScope progress("Processing data...  ");
        ReportReadProgress(25);
        throw std::runtime_error("failed");
    };
    EXPECT_THROW(failing(), std::runtime_error);
    EXPECT_EQ(Frame().GetProgressCtrl(), nullptr);
    {
        CProgressScope progress("Updating...  ");
        ReportReadProgress(25);
        ASSERT_NE(Frame().GetProgressCtrl(), nullptr);
        EXPECT_EQ(Frame().GetProgressCtrl()->GetDisplayText(), "Updating...  25%");
    }
    EXPECT_EQ(Frame().GetProgressCtrl(), nullptr);
}

// A long operation keeps the event loop waiting: each step paints at once.
TEST_F(Progress, PaintsWithoutTheEventLoop) {
    Frame().BeginProgress("Processing data...  ");
    CTextProgressCtrl* bar = Frame().GetProgressCtrl();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 300);
    CPaintCounter counter(bar);
    for (int percent = 1; percent <= 5; ++percent) {
        ReportReadProgress(percent * 10);
        EXPECT_EQ(counter.paints, percent);
    }
}

// The text is dark over the background and light over the bar, so it stays
// readable where the bar passes.
TEST_F(Progress, TwoColouredText) {
    Frame().BeginProgress("Exporting data...  ");
    CTextProgressCtrl* bar = Frame().GetProgressCtrl();
    ASSERT_NE(bar, nullptr);
    // Colours of our own, so that the test does not depend on the style.
    bar->SetBarColor(0x00800000);       // dark blue
    bar->SetBkColor(0x00C0C0C0);        // grey
    bar->SetTextBkColor(0x000000FF);    // red over the background
    bar->SetTextForeColor(0x0000FF00);  // green over the bar
    Frame().StepProgress(50);
    const QImage image = bar->grab().toImage();
    guitest::SaveScreenshot(bar->grab(), "bar");
    int redLeft = 0, greenLeft = 0, redRight = 0, greenRight = 0;
    const int middle = 1 + (bar->width() - 2) / 2;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            const bool green = c.green() > 200 && c.red() < 60 && c.blue() < 60;
            (x < middle ? redLeft : redRight) += red;
            (x < middle ? greenLeft : greenRight) += green;
        }
    EXPECT_GT(greenLeft, 0);
    EXPECT_EQ(redLeft, 0);
    EXPECT_GT(redRight, 0);
    EXPECT_EQ(greenRight, 0);
    EXPECT_EQ(image.pixelColor(3, image.height() / 2), QColor(0, 0, 0x80));
    EXPECT_EQ(image.pixelColor(image.width() - 3, 2), QColor(0xC0, 0xC0, 0xC0));
}

// The control's own rules, beyond what the frame uses.
TEST(TextProgressCtrl, RangeStepAndColours) {
    CTextProgressCtrl bar;
    EXPECT_EQ(bar.SetRange(5, 50), (100u << 16) | 0u);
    EXPECT_EQ(bar.SetRange32(-10, 10), (50u << 16) | 5u);
    int lo = 0, hi = 0;
    EXPECT_EQ(bar.GetRange(true, &lo, &hi), -10);
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(bar.GetRange(false), 10);
    EXPECT_EQ(bar.SetStep(-7), 10);
    bar.SetPos(-8);
    bar.StepIt();  // -15 wraps to 10 - (-10 - -15) = 5
    EXPECT_EQ(bar.GetPos(), 5);
    EXPECT_EQ(bar.OffsetPos(100), 5);
    EXPECT_EQ(bar.GetPos(), 10);
    EXPECT_EQ(bar.SetBarColor(0x123456), CTextProgressCtrl::kClrDefault);
    EXPECT_EQ(bar.GetBarColor(), 0x123456u);
    EXPECT_EQ(bar.SetTextAlign(CTextProgressCtrl::kAlignLeft), CTextProgressCtrl::kAlignCentre);
    EXPECT_TRUE(bar.SetShowPercent(false));
    bar.SetWindowText("Updating...  ");
    EXPECT_EQ(bar.GetDisplayText(), "Updating...  ");
    // With the marquee the block may run past the maximum by its size.
    bar.SetRange32(0, 100);
    bar.SetMarquee(true, 1000);
    bar.SetPos(200);
    EXPECT_EQ(bar.GetPos(), 120);
    bar.SetMarquee(false, 0);
    bar.SetPos(200);
    EXPECT_EQ(bar.GetPos(), 100);
}
