/*
 * Builds the about box once, in the constructor: a picture at the left, and a column of title,
 * description, links and notice at the right. The texts come from the class constants and from the
 * two strings the caller passes. The widgets are children of the dialog, so they go when it goes,
 * and the label members are plain pointers into that tree. The version text passes through
 * ShortVersionText before it joins the title.
 */
#include "app/aboutdlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <string_view>

#include "app/svgicon.h"

// Copies the text between matches and puts "v" for each match. "Version 1.01.28" matches at 0,
// gives "v" and sets from to 8; the tail "1.01.28" follows. Text without a match, or empty text,
// comes back unchanged.
std::string ShortVersionText(const std::string& versionText) {
    static constexpr std::string_view kWord = "Version ";
    std::string out;
    size_t from = 0;
    for (size_t at = versionText.find(kWord); at != std::string::npos;
         at = versionText.find(kWord, from)) {
        out.append(versionText, from, at - from).append("v");
        // The search goes on behind the match, so from is at most the text's length, which the
        // last append accepts.
        from = at + kWord.size();
    }
    return out.append(versionText, from);
}

namespace {

// The text is escaped here but the target goes into the attribute as it is, so callers pass one
// without quotes.
QLabel* Link(const QString& target, const QString& text, QWidget* parent) {
    auto* label = new QLabel(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(target, text.toHtmlEscaped()), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The desktop's own browser and mail program open the links.
    label->setOpenExternalLinks(true);
    return label;
}

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, const std::string& appName, const std::string& versionText)
    : QDialog(parent) {
    const QString app = QString::fromStdString(appName);
    setWindowTitle(app);

    auto* picture = new QLabel(this);
    picture->setPixmap(LoadSvgPixmap("about-panel"));
    picture->setAlignment(Qt::AlignTop);

    m_pTitle = new QLabel(app + ' ' + QString::fromStdString(ShortVersionText(versionText)) +
                              QStringLiteral(" (x64)"),
                          this);
    // The label's own font is copied, changed and set back, which keeps its family; 10 points
    // become 11.5.
    QFont bold = m_pTitle->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_pTitle->setFont(bold);
    m_pDescription = new QLabel(QString::fromUtf8(kDescription), this);
    m_pDescription->setWordWrap(true);

    m_pMailLink = Link(QStringLiteral("mailto:") + QString::fromUtf8(kSupportMail),
                       QString::fromUtf8(kSupportMail), this);
    m_pWebLink = Link(QString::fromUtf8(kWebSite), QString::fromUtf8(kWebSiteText), this);
    auto* links = new QGridLayout;
    links->addWidget(new QLabel(QStringLiteral("email:"), this), 0, 0);
    links->addWidget(m_pMailLink, 0, 1);
    links->addWidget(new QLabel(QStringLiteral("website:"), this), 1, 0);
    links->addWidget(m_pWebLink, 1, 1);
    links->setColumnStretch(1, 1);

    m_pNotice = new QLabel(QString::fromUtf8(kNotice), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(m_pTitle);
    right->addSpacing(4);
    right->addWidget(m_pDescription);
    right->addWidget(Separator(this));
    right->addLayout(links);
    right->addWidget(Separator(this));
    right->addWidget(m_pNotice);
    // The stretch takes the spare height, so the button stays at the bottom.
    right->addStretch(1);
    right->addWidget(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(right, 1);
}
