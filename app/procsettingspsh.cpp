/*
 * Runs a tabbed settings sheet that edits private copies of the parameters and writes them back on
 * request. Init copies the settings in, creates pages bound to those copies and activates each
 * page; ApplyChanges makes the pages store into the copies, then compares and assigns them to the
 * workspace and the bound document. Page changes go through ActivatePage, which lets the old page
 * store or refuse before m_nActive moves. m_bSwitching marks tab changes made by the code itself,
 * so that OnTabChanged reacts to the user's choices alone.
 */
#include "app/procsettingspsh.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "app/ondrelguiapp.h"
#include "app/proccurrentppg.h"
#include "app/procviewppg.h"
#include "app/procwaveppg.h"
#include "app/settingspage.h"
#include "documents/bursttsdoc.h"
#include "documents/conttsdoc.h"
#include "documents/ondrelguidoc.h"

namespace {

// The flags of the pages that make a sheet a view sheet, for its caption.
constexpr uint32_t kViewCaptionPages = kPageAveraging | kPageAnalogInputs | kPagePlayback;

// The processing sheet's pages by kind of document.
constexpr int kCurrentPageIndex = 0;
// These positions hold for a sheet with both processing pages, since CreatePages adds the current
// page before the wave page.
constexpr int kWavePageIndex = 1;

}  // namespace

CProcSettingsPsh::CProcSettingsPsh(uint32_t pageFlags, QWidget* parent)
    : QDialog(parent), m_nPageFlags(pageFlags) {
    setWindowTitle(QString::fromUtf8(kInitialCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    setModal(false);

    m_pTabs = new QTabWidget(this);
    // Connected before any page exists, so the tab signals raised while pages are added arrive too
    // and are held off by m_bSwitching.
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int i) { OnTabChanged(i); });
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_pOkButton = buttons->button(QDialogButtonBox::Ok);
    m_pCancelButton = buttons->button(QDialogButtonBox::Cancel);
    m_pApplyButton = buttons->button(QDialogButtonBox::Apply);
    // The overridden accept and reject route these to OnOK and OnHide. The apply button raises
    // neither signal and needs its own connection below.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    connect(m_pApplyButton, &QPushButton::clicked, this, [this] { OnProcess(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addWidget(buttons);

    // The tab widget must exist by now, because AddPage puts each page into it.
    CreatePages(pageFlags);
    ActivatePage(0);
}

// The pages are the tab widget's children and go with it.
CProcSettingsPsh::~CProcSettingsPsh() = default;

// Binds the page before it joins the sheet, so it has its settings when it is first activated. A
// template because the pages share no Bind: each takes its own settings type.
template <class Page, class Settings>
Page* CProcSettingsPsh::AddBoundPage(Settings* settings) {
    auto* page = new Page;
    page->Bind(settings);
    AddPage(page);
    return page;
}

// A page whose flag is not set keeps a null pointer, which the rest of the sheet reads as "not in
// this sheet". The view pages all bind to the same m_viewSettings.
void CProcSettingsPsh::CreatePages(uint32_t pageFlags) {
    // In tab order.
    if (pageFlags & kPageCurrentQc)
        m_pCurrentPage = AddBoundPage<CProcCurrentPpg>(&m_profProcParam);
    if (pageFlags & kPageWave) m_pWavePage = AddBoundPage<CProcWavePpg>(&m_waveProcParam);
    if (pageFlags & kPageAveraging) m_pAvgPage = AddBoundPage<CProcAvgPpg>(&m_viewSettings);
    if (pageFlags & kPageAnalogInputs)
        m_pAnalogPage = AddBoundPage<CProcAnalogInPpg>(&m_viewSettings);
    if (pageFlags & kPagePlayback)
        m_pPlaybackPage = AddBoundPage<CProcPlaybackPpg>(&m_viewSettings);
    if (pageFlags & kPageMounting)
        m_pMountingPage = AddBoundPage<CProcMountingPpg>(&m_viewSettings);
}

void CProcSettingsPsh::AddPage(CSettingsPage* page) {
    // Adding the first tab makes it current and raises currentChanged. Without the flag that would
    // activate the page before the remaining ones are added.
    CFlagScope switching(m_bSwitching);
    page->SetParentSheet(this);
    m_pages.push_back(page);
    m_pTabs->addTab(page, page->GetCaption());
}

void CProcSettingsPsh::RemoveAllPages() {
    // Removing the current tab selects another one and raises currentChanged, which must not
    // activate a page that is about to go.
    CFlagScope switching(m_bSwitching);
    for (CSettingsPage* page : m_pages) {
        m_pTabs->removeTab(m_pTabs->indexOf(page));
        // QTabWidget::removeTab does not delete the page, so it is hidden until its deferred
        // deletion.
        page->hide();
        // Cuts the page off from the sheet, so a late StoreSettings in the current page no longer
        // reaches SyncOffsets.
        page->SetParentSheet(nullptr);
        // A handler of the page may be running: it goes once it returned.
        page->deleteLater();
    }
    m_pages.clear();
    // With -1 the next ActivatePage finds no old page to leave, and index 0 is not mistaken for
    // the page already active.
    m_nActive = -1;
    m_pCurrentPage = nullptr;
    m_pWavePage = nullptr;
    m_pAvgPage = nullptr;
    m_pAnalogPage = nullptr;
    m_pPlaybackPage = nullptr;
    m_pMountingPage = nullptr;
}

int CProcSettingsPsh::GetPageCount() const { return static_cast<int>(m_pages.size()); }

// Gives null for any index out of range, including the -1 that m_nActive holds when no page is
// active.
CSettingsPage* CProcSettingsPsh::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CSettingsPage* CProcSettingsPsh::GetActivePage() const { return GetPage(m_nActive); }

CMyDocument* CProcSettingsPsh::GetBoundDocument() const {
    // The lifetime handle is tested before the raw pointer is handed out, so the address of a
    // closed document is not returned.
    return m_boundLifetime.expired() ? nullptr : m_pBoundDoc;
}

// Returns false for a missing page or when the old page refuses, and then changes nothing itself.
// Asking for the active page succeeds without loading it again.
bool CProcSettingsPsh::ActivatePage(int index) {
    CSettingsPage* page = GetPage(index);
    if (!page) return false;
    if (index == m_nActive) return true;
    // The page being left is still the active one while it stores its
    // values, so that its offsets are the ones shared.
    if (CSettingsPage* old = GetActivePage())
        if (!old->OnKillActive()) return false;
    m_nActive = index;
    {
        CFlagScope switching(m_bSwitching);
        m_pTabs->setCurrentIndex(index);
    }
    // The controls must exist before OnSetActive writes values into them.
    page->Create();
    page->OnSetActive();
    return true;
}

// The tab widget has already switched when this runs. With page 0 active and tab 1 clicked, the
// tab goes back to 0 and ActivatePage(1) then moves it to 1, or leaves it at 0 if page 0 refuses.
void CProcSettingsPsh::OnTabChanged(int index) {
    if (m_bSwitching || index == m_nActive) return;
    // The tab goes back until the page being left agrees.
    {
        CFlagScope switching(m_bSwitching);
        m_pTabs->setCurrentIndex(m_nActive);
    }
    ActivatePage(index);
}

void CProcSettingsPsh::SetActivePage(int index) { ActivatePage(index); }

// The order matters: the old pages go first, the copies are filled next, and the new pages are
// created and activated last, so that they load the new values.
void CProcSettingsPsh::Init(CMyDocument* doc, uint32_t pageFlags) {
    if (!doc) return;
    RemoveAllPages();
    m_nPageFlags = pageFlags;
    m_pBoundDoc = doc;
    // Stored together with the pointer; GetBoundDocument relies on the two belonging to the same
    // document.
    m_boundLifetime = doc->GetLifetimeHandle();

    auto* currentDoc = dynamic_cast<CContTSDoc*>(doc);
    auto* burstDoc = dynamic_cast<CBurstTSDoc*>(doc);
    COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    if (pageFlags & (kPageCurrentQc | kPageWave)) m_pApplyButton->setText(kProcessText);
    // Only the copies that the requested pages edit are refreshed.
    if (workspace) {
        if (pageFlags & kPageCurrentQc) m_profProcParam = workspace->m_profProcParam;
        if (pageFlags & kPageWave) m_waveProcParam = workspace->m_waveProcParam;
    }
    if (currentDoc)
        m_viewSettings = currentDoc->m_viewSettings;
    else if (burstDoc)
        m_viewSettings = burstDoc->m_viewSettings;
    // The averaging page belongs to the current documents only.
    CreatePages(currentDoc ? pageFlags : pageFlags & ~uint32_t{kPageAveraging});
    // Set before the activation loop, so the wave page knows its instrument when it first loads. A
    // maximum of 1 Hz is passed on as 0.99.
    if (m_pWavePage && workspace) {
        const CFileInfo& info = workspace->m_rawFileInfo;
        m_pWavePage->SetInstrument(info.m_config.family, info.m_conf.IsAstInstrument() != 0,
                                   info.m_config.GetMaxWaveFrequency() - kMaxFrequencyMargin);
    }

    // Every page built and loaded once; the first ends active.
    for (int i = GetPageCount() - 1; i >= 0; --i) ActivatePage(i);

    const std::string title = doc->GetTitle();
    setWindowTitle(QString::fromStdString(
        (pageFlags & kViewCaptionPages ? "View settings - [" : "Processing settings - [") + title +
        "]"));

    // This is done by whichever sheet is being initialised, so binding the view sheet also turns
    // the processing sheet to the page for the document's kind.
    if (CSettingsSheet* processing = GetApp().m_pProcSettingsSheet) {
        if (currentDoc)
            processing->SetActivePage(kCurrentPageIndex);
        else if (burstDoc)
            processing->SetActivePage(kWavePageIndex);
    }
}

// The sheet is modeless and may already be open behind another window, so showing it is not
// enough.
void CProcSettingsPsh::ShowSheet() {
    show();
    raise();
    activateWindow();
}

// The direction follows the active page, not the page that is storing. An inactive page that
// stores old offsets therefore has them replaced at once by those of the active page.
void CProcSettingsPsh::SyncOffsets() {
    CSettingsPage* active = GetActivePage();
    if (m_pCurrentPage && active == m_pCurrentPage) {
        m_waveProcParam.CompassOffsetDeg = m_profProcParam.CompassOffsetDeg;
        m_waveProcParam.PressureOffset = m_profProcParam.PressureOffset;
    }
    if (m_pWavePage && active == m_pWavePage) {
        m_profProcParam.CompassOffsetDeg = m_waveProcParam.CompassOffsetDeg;
        m_profProcParam.PressureOffset = m_waveProcParam.PressureOffset;
    }
}

void CProcSettingsPsh::ApplyChanges(bool process) {
    CWaitCursor wait;
    COndrelGUIDoc* workspace = GetApp().m_pWorkspaceDoc;
    // The workspace file keeps the parameters and the data documents' view
    // settings: a change to either is a change of the workspace, so that
    // closing it asks to save instead of losing the change.
    bool changed = false;
    // Tells whether there was a workspace and a processing page to store, without which no run is
    // started.
    bool stored = false;
    if ((m_pCurrentPage || m_pWavePage) && workspace) {
        // The comparison comes before the assignment, as the workspace still holds the old values
        // only until then.
        auto storeCurrent = [&] {
            if (!m_pCurrentPage) return;
            m_pCurrentPage->StoreSettings();
            changed |= !(workspace->m_profProcParam == m_profProcParam);
            workspace->m_profProcParam = m_profProcParam;
        };
        auto storeWave = [&] {
            if (!m_pWavePage) return;
            m_pWavePage->StoreSettings();
            changed |= !(workspace->m_waveProcParam == m_waveProcParam);
            workspace->m_waveProcParam = m_waveProcParam;
        };
        // The active page first: its offsets are the ones both keep.
        if (m_pCurrentPage && GetActivePage() == m_pCurrentPage) {
            // If the compass offset was changed from 0 to 5 here, storeCurrent puts 5 into both
            // copies before the wave copy reaches the workspace. In the reverse order the wave
            // copy would be written while the profile copy still held 0.
            storeCurrent();
            storeWave();
        }
        if (m_pWavePage && GetActivePage() == m_pWavePage) {
            storeWave();
            storeCurrent();
        }
        stored = true;
    }
    if (changed) workspace->SetModifiedFlag(true);
    // The run may read documents again and so rebind this sheet.
    if (process && stored) GetApp().ProcessData();

    // Fetched after the run, together with the page pointers below, because a rebinding replaces
    // both.
    CMyDocument* doc = GetBoundDocument();
    CViewSettings* target = nullptr;
    std::vector<CSettingsPage*> pages;
    if (auto* currentDoc = dynamic_cast<CContTSDoc*>(doc)) {
        target = &currentDoc->m_viewSettings;
        // Pages not in this sheet are null entries and are skipped below. The burst list has no
        // averaging page, matching Init.
        pages = {m_pAvgPage, m_pAnalogPage, m_pPlaybackPage, m_pMountingPage};
    } else if (auto* burstDoc = dynamic_cast<CBurstTSDoc*>(doc)) {
        target = &burstDoc->m_viewSettings;
        pages = {m_pAnalogPage, m_pPlaybackPage, m_pMountingPage};
    }
    bool any = false;
    for (CSettingsPage* page : pages)
        if (page) {
            page->StoreSettings();
            any = true;
        }
    // A sheet with processing pages alone ends here, so it does not overwrite the document's view
    // settings with its own unused copy.
    if (!target || !any) return;
    // (The run above may have replaced the workspace's documents.)
    if (!(*target == m_viewSettings) && GetApp().m_pWorkspaceDoc)
        GetApp().m_pWorkspaceDoc->SetModifiedFlag(true);
    *target = m_viewSettings;
    // The records are loaded under the new settings before the views are told to update, so the
    // views draw the new data.
    if (auto* currentDoc = dynamic_cast<CContTSDoc*>(doc))
        currentDoc->LoadRecords(nullptr);
    else if (auto* burstDoc = dynamic_cast<CBurstTSDoc*>(doc))
        burstDoc->LoadRecords(nullptr);
    doc->UpdateAllViews(nullptr, 1);
}

void CProcSettingsPsh::OnOK() {
    // Without a run, the parameters are still stored, and a view sheet still reloads its
    // document's records.
    ApplyChanges(false);
    hide();
}

// Nothing is written to the workspace or the document here; the next Init fills the copies anew.
void CProcSettingsPsh::OnHide() { hide(); }

void CProcSettingsPsh::OnProcess() { ApplyChanges(true); }

void CProcSettingsPsh::OnHelp() {
    COndrelGUIApp* app = GetGUIApp();
    // Does nothing when no application or help path is set.
    if (!app || app->m_strHelpFilePath.empty()) return;
    const QString path = QString::fromStdString(app->m_strHelpFilePath);
    // Opened by the desktop's viewer, never through a shell.
    if (QFileInfo::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Does not call QDialog::accept, so the dialog neither finishes nor sets a result code; it hides
// and can be shown again.
void CProcSettingsPsh::accept() { OnOK(); }

// QDialog also calls this for the Escape key, which therefore acts like Cancel.
void CProcSettingsPsh::reject() { OnHide(); }

void CProcSettingsPsh::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window itself; hiding replaces the close.
    event->ignore();
    OnHide();
}

bool CProcSettingsPsh::event(QEvent* event) {
    // The caption's help button asks for the help file, as F1 does.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        // Qt has entered its "What's This?" mode by now; leaving it restores the normal cursor
        // before the help file opens.
        QWhatsThis::leaveWhatsThisMode();
        OnHelp();
        return true;
    }
    return QDialog::event(event);
}

void CProcSettingsPsh::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        event->accept();
        return;
    }
    // The other keys keep their dialog behaviour, such as Enter for the default button and Escape
    // for reject.
    QDialog::keyPressEvent(event);
}
