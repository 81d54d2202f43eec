// The settings sheet of the processing parameters and of a data document's
// view settings: modeless and hidden until a command shows it. The
// application keeps two for its whole life: the processing sheet (current
// quality control and wave pages, its apply button "Process") and the view
// sheet (averaging, analog inputs, playback and mounting), each bound again
// to the data document it was last initialised for.
//
// The pages edit the sheet's copies of the workspace's CProfProcParam and
// CWaveProcParam and of the bound document's CViewSettings; OK and
// "Process" write the copies back (ApplyChanges), Cancel and the close box
// only hide the sheet. The two processing pages show one compass offset and
// one pressure offset: the values of the page being left (or applied) go
// into the other page's parameters.
//
// The bound document is held through its lifetime handle: a document that
// is closed while the sheet is open leaves the sheet unbound. Pages that a
// rebinding removes are deleted once the event loop runs again, so a
// rebinding from inside a page's or the sheet's own handler never deletes
// the object whose code is running.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <vector>

#include "documents/appservices.h"
#include "documents/procparam.h"

class CProcAnalogInPpg;
class CProcAvgPpg;
class CProcCurrentPpg;
class CProcMountingPpg;
class CProcPlaybackPpg;
class CProcWavePpg;
class CSettingsPage;
class QAbstractButton;
class QPushButton;
class QTabWidget;

class CProcSettingsPsh : public QDialog, public CSettingsSheet {
  public:
    // The caption until the first Init.
    static constexpr const char* kInitialCaption = "Processing Settings";
    // The apply button's text on a sheet with processing pages.
    static constexpr const char* kProcessText = "Process";
    // The bound instrument's highest wave frequency lies this far below the
    // deployment's maximum, Hz.
    static constexpr double kMaxFrequencyMargin = 0.01;

    // The copies with their defaults and the pages of the flags; unbound.
    CProcSettingsPsh(uint32_t pageFlags, QWidget* parent);
    ~CProcSettingsPsh() override;

    // Rebinds the sheet to a data document with the pages of the flags (a
    // null document does nothing): the workspace's parameters copied for
    // the processing pages, the document's view settings for the view
    // pages, every page activated once from the last to the first, the
    // caption set, and the processing sheet's page chosen for the kind of
    // document.
    void Init(CMyDocument* doc, uint32_t pageFlags) override;
    void ShowSheet() override;
    // Leaves the active page (which may refuse) and activates the page.
    void SetActivePage(int index) override;

    // Writes the copies back: the processing parameters into the workspace
    // (the active page first, so that its offsets win), then with process a
    // processing run; the view settings into the bound document, which
    // reloads its records and updates its views with hint 1.
    void ApplyChanges(bool process);
    // Removes every page; they are deleted when the event loop runs again.
    void RemoveAllPages();
    // The compass and pressure offsets from the active processing page's
    // parameters into the other's.
    void SyncOffsets();

    // The buttons: OK applies without processing and hides; Cancel and the
    // close box hide; the apply button applies with processing and leaves
    // the sheet open; F1 opens the help file.
    void OnOK();
    void OnHide();
    void OnProcess();
    void OnHelp();

    uint32_t GetPageFlags() const { return m_nPageFlags; }
    int GetPageCount() const;
    CSettingsPage* GetPage(int index) const;
    CSettingsPage* GetActivePage() const;
    int GetActiveIndex() const { return m_nActive; }
    // The document of the last Init; null before it and once the document
    // is gone.
    CMyDocument* GetBoundDocument() const;
    QTabWidget* GetTabWidget() const { return m_pTabs; }
    QPushButton* GetOkButton() const { return m_pOkButton; }
    QPushButton* GetCancelButton() const { return m_pCancelButton; }
    QPushButton* GetApplyButton() const { return m_pApplyButton; }

    // The pages of the sheet (null when not in it) and the copies they edit.
    CProcCurrentPpg* m_pCurrentPage = nullptr;
    CProcWavePpg* m_pWavePage = nullptr;
    CProcAvgPpg* m_pAvgPage = nullptr;
    CProcAnalogInPpg* m_pAnalogPage = nullptr;
    CProcPlaybackPpg* m_pPlaybackPage = nullptr;
    CProcMountingPpg* m_pMountingPage = nullptr;
    CProfProcParam m_profProcParam;
    CWaveProcParam m_waveProcParam;
    CViewSettings m_viewSettings;

  protected:
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The pages of the flags, bound to the copies, in tab order.
    void CreatePages(uint32_t pageFlags);
    void AddPage(CSettingsPage* page);
    template <class Page, class Settings>
    Page* AddBoundPage(Settings* settings);
    // The tab bar's choice: the page being left may refuse.
    void OnTabChanged(int index);
    bool ActivatePage(int index);

    uint32_t m_nPageFlags;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QPushButton* m_pApplyButton = nullptr;
    std::vector<CSettingsPage*> m_pages;
    int m_nActive = -1;
    bool m_bSwitching = false;
    CMyDocument* m_pBoundDoc = nullptr;
    std::weak_ptr<const void> m_boundLifetime;
};
