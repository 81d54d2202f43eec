/*
 * Reads the tips into memory once, when the dialog is constructed, and shows one by its index,
 * which starts at 0 and moves round the list. An unreadable file and one without tips both give an
 * empty list, for which a fixed text stands in. The start-up choice is read from the profile on
 * construction and written back when the dialog ends.
 */
#include "app/tipofthedaydlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

#include "app/profile.h"
#include "app/svgicon.h"

std::vector<std::string> ReadTipsFile(const std::string& path) {
    // A tips file is a few lines; a larger file is read no further than this.
    constexpr size_t kMaxBytes = 1 << 20;
    std::vector<std::string> tips;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    size_t bytes = 0;
    // The limit is tested before each line, so the line that crosses it is still taken. The extra
    // byte counted per line stands for the line feed that getline removes.
    while (bytes < kMaxBytes && std::getline(in, line)) {
        bytes += line.size() + 1;
        if (line.size() > kMaxBytes) line.resize(kMaxBytes);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // Only lines of nothing but blanks and tabs are dropped; a kept tip retains its leading
        // blanks.
        if (line.find_first_not_of(" \t") != std::string::npos) tips.push_back(line);
    }
    return tips;
}

bool CTipOfTheDayDlg::IsShownAtStartup() {
    CProfile profile;
    return profile.value(kProfileTipStartUp, 1).toInt() != 0;
}

CTipOfTheDayDlg::CTipOfTheDayDlg(QWidget* parent, const std::string& tipsPath)
    : QDialog(parent), m_tips(ReadTipsFile(tipsPath)) {
    setWindowTitle(QStringLiteral("Tip of the Day"));

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    auto* heading = new QLabel(QStringLiteral("Did you know..."), panel);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    m_pTipText = new QLabel(panel);
    m_pTipText->setWordWrap(true);
    m_pTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps Qt from reading a tip that contains tags as rich text.
    m_pTipText->setTextFormat(Qt::PlainText);
    auto* picture = new QLabel(panel);
    picture->setPixmap(LoadSvgPixmap("app", QSize(32, 32)));
    picture->setAlignment(Qt::AlignTop);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addWidget(m_pTipText, 1);
    panelLayout->addLayout(texts, 1);

    m_pShowCheck = new QCheckBox(QStringLiteral("&Show tips on startup"), this);
    m_pShowCheck->setChecked(IsShownAtStartup());
    auto* buttons = new QDialogButtonBox(this);
    m_pNextButton = buttons->addButton(QStringLiteral("&Next Tip"), QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    // With one tip or none there is nothing to move on to.
    m_pNextButton->setEnabled(m_tips.size() > 1);
    connect(m_pNextButton, &QPushButton::clicked, this, [this] { OnNextTip(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pShowCheck, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(bottom);
    resize(420, 220);
    ShowTip();
}

void CTipOfTheDayDlg::ShowTip() {
    m_pTipText->setText(m_tips.empty()
                            ? QString::fromUtf8(kNoTipsText)
                            : QString::fromStdString(m_tips[static_cast<size_t>(m_nCurrentTip)]));
}

void CTipOfTheDayDlg::OnNextTip() {
    if (m_tips.empty()) return;
    // The remainder keeps the index valid for ShowTip: of three tips, index 2 is followed by 0.
    // The empty list has returned above, as a remainder by zero is undefined.
    m_nCurrentTip = (m_nCurrentTip + 1) % static_cast<int>(m_tips.size());
    ShowTip();
}

// Accepting and rejecting both end here, so the choice is stored as well when the dialog is
// dismissed with Escape.
void CTipOfTheDayDlg::done(int result) {
    {
        CProfile profile;
        profile.setValue(kProfileTipStartUp, m_pShowCheck->isChecked() ? 1 : 0);
    }
    // The profile object's scope has ended by now, before the base class hides the dialog and
    // signals its result.
    QDialog::done(result);
}
