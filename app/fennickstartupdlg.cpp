/*
 * Asks at start-up whether to open a data file or an existing workspace, and keeps the choice for
 * the next start. The constructor reads both settings from the profile into members and sets the
 * controls from them; from then on what the user changes lives in the controls alone. accept()
 * copies the controls to the members and stores the two settings, so the members hold the user's
 * choice only once the dialog has ended with OK. reject() writes back the start-up flag from a
 * second copy taken at loading.
 */
#include "app/fennickstartupdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/filefilter.h"
#include "app/profile.h"
#include "app/svgicon.h"

namespace {

QFrame* Separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The label is fixed to the picture's size, so the text beside it gets the spare width of the row.
QLabel* Picture(const char* name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(LoadSvgPixmap(name, QSize(size, size)));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

CFennickStartupDlg::CFennickStartupDlg(QWidget* parent, const std::string& appName,
                                       const std::string& recentWorkspace)
    : QDialog(parent) {
    {
        // The stored flag is inverted: 0 means show, and it is also the default, so a profile
        // without the entry gives a set check-box.
        CProfile profile;
        m_bShowAtStartup = profile.value(kProfileStartUp, 0).toInt() == 0;
        // A stored number other than kOpenWorkspace, such as 7, checks the data file button below;
        // an OK with that button checked then stores 0.
        m_nSelection = profile.value(kProfileSelection, 0).toInt();
    }
    m_bShowAtStartupLoaded = m_bShowAtStartup;
    m_strWorkspacePath = recentWorkspace;

    const QString app = QString::fromStdString(appName);
    setWindowTitle(QStringLiteral("Welcome to ") + app);

    auto* layout = new QVBoxLayout(this);
    auto* question = new QHBoxLayout;
    question->addWidget(Picture("app", 32, this));
    question->addWidget(new QLabel(QStringLiteral("What would you like to do?"), this), 1);
    layout->addLayout(question);
    layout->addWidget(Separator(this));

    // Both buttons have the dialog as parent, which makes them exclusive: checking one clears the
    // other, although they sit in separate row layouts.
    m_pDataFileRadio = new QRadioButton(QStringLiteral("&Open a data file"), this);
    m_pWorkspaceRadio = new QRadioButton(QStringLiteral("Open an existing &workspace"), this);
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(Picture("datafile", 32, this));
    dataRow->addWidget(m_pDataFileRadio, 1);
    layout->addLayout(dataRow);
    auto* workspaceRow = new QHBoxLayout;
    workspaceRow->addWidget(Picture("workspace", 32, this));
    workspaceRow->addWidget(m_pWorkspaceRadio, 1);
    layout->addLayout(workspaceRow);

    m_pWorkspaceEdit = new QLineEdit(QString::fromStdString(m_strWorkspacePath), this);
    m_pWorkspaceEdit->setMinimumWidth(260);
    m_pBrowseButton = new QToolButton(this);
    m_pBrowseButton->setText(QStringLiteral("..."));
    auto* browseRow = new QHBoxLayout;
    browseRow->addSpacing(38);
    browseRow->addWidget(m_pWorkspaceEdit, 1);
    browseRow->addWidget(m_pBrowseButton);
    layout->addLayout(browseRow);

    m_pShowCheck = new QCheckBox(
        QStringLiteral("&Show this dialog each time ") + app + QStringLiteral(" is started."),
        this);
    layout->addSpacing(6);
    layout->addWidget(m_pShowCheck);
    layout->addWidget(Separator(this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    (m_nSelection == kOpenWorkspace ? m_pWorkspaceRadio : m_pDataFileRadio)->setChecked(true);
    m_pShowCheck->setChecked(m_bShowAtStartup);

    connect(m_pBrowseButton, &QToolButton::clicked, this, [this] { OnBrowse(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CFennickStartupDlg::OnBrowse() {
    QFileDialog dialog(this, windowTitle(), m_pWorkspaceEdit->text(),
                       QtFileFilter(kWorkspaceFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("qpw"));
    if (!m_pWorkspaceEdit->text().isEmpty()) dialog.selectFile(m_pWorkspaceEdit->text());
    // A cancelled file dialog leaves the typed path alone. A chosen one goes to the edit only;
    // m_strWorkspacePath follows in accept().
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    m_pWorkspaceEdit->setText(dialog.selectedFiles().front());
}

void CFennickStartupDlg::accept() {
    m_bShowAtStartup = m_pShowCheck->isChecked();
    m_nSelection = m_pWorkspaceRadio->isChecked() ? kOpenWorkspace : kOpenDataFile;
    // The path is taken whichever button is checked, so m_nSelection has to be looked at first.
    m_strWorkspacePath = m_pWorkspaceEdit->text().toStdString();
    {
        CProfile profile;
        profile.setValue(kProfileStartUp, m_bShowAtStartup ? 0 : 1);
        profile.setValue(kProfileSelection, m_nSelection);
    }
    QDialog::accept();
}

void CFennickStartupDlg::reject() {
    {
        // Escape and the window's close button end up here too, as QDialog turns both into a
        // reject.
        CProfile profile;
        profile.setValue(kProfileStartUp, m_bShowAtStartupLoaded ? 0 : 1);
    }
    QDialog::reject();
}
