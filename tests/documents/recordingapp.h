// A recording application for the tests of the documents and of the layers
// above them: it installs itself as the application while it lives, records
// every service call as a line of text, and answers the file-name prompts
// from a queue. Its main frame and settings sheets record their calls into
// the same log, so a test sees the order of everything that happened.
//
// Header-only, so that any test program can use it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/fileinfo.h"
#include "documents/appservices.h"
#include "documents/ondrelguidoc.h"

class CRecordingApp : public CAppServices {
  public:
    class CProgress : public CProgressWindow {
      public:
        explicit CProgress(std::vector<std::string>& log) : m_log(log) {}
        void BeginProgress(const std::string& text) override { m_log.push_back("Begin " + text); }
        void StepProgress(int percent) override {
            m_log.push_back("Step " + std::to_string(percent));
        }
        void EndProgress() override { m_log.push_back("End"); }

      private:
        std::vector<std::string>& m_log;
    };

    class CSheet : public CSettingsSheet {
      public:
        CSheet(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
        void Init(CMyDocument* doc, uint32_t pageFlags) override {
            if (!doc) return;
            m_doc = doc;
            m_flags = pageFlags;
            m_log.push_back(m_name + " Init " + std::to_string(pageFlags));
        }
        void ShowSheet() override { m_log.push_back(m_name + " Show"); }
        void SetActivePage(int index) override {
            m_activePage = index;
            m_log.push_back(m_name + " Page " + std::to_string(index));
        }

        CMyDocument* m_doc = nullptr;
        uint32_t m_flags = 0;
        int m_activePage = 0;

      private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };

    CRecordingApp() {
        m_strAppName = "Marevisk";
        m_pMainFrame = &m_progress;
        m_pProcSettingsSheet = &m_procSheet;
        m_pViewSettingsSheet = &m_viewSheet;
        m_previous = SetApp(this);
    }
    ~CRecordingApp() override {
        // Documents go while the application is still the one installed.
        m_templates.Clear();
        SetApp(m_previous);
    }

    bool ProcessData() override {
        m_log.push_back("ProcessData");
        return m_processResult;
    }
    void UpdatePropertiesPane(const CFileInfo& info) override {
        m_log.push_back("UpdatePropertiesPane " + info.m_path);
    }
    bool DoPromptFileName(std::string& path, bool save, const CMultiDocTemplate*) override {
        m_log.push_back(std::string(save ? "PromptSave " : "PromptOpen ") + path);
        if (m_fileNames.empty()) return false;
        path = m_fileNames.front();
        m_fileNames.pop_front();
        return true;
    }
    void AddToRecentFileList(const std::string& path) override {
        m_log.push_back("Recent " + path);
    }
    void BeginWaitCursor() override { m_log.push_back("Wait"); }
    void EndWaitCursor() override { m_log.push_back("EndWait"); }

    // A new, untitled workspace made through the Workspace template (added
    // when missing), as the application's start-up and New Workspace make
    // it; it becomes the application's workspace.
    COndrelGUIDoc* NewWorkspace() {
        CMyMultiDocTemplate* t = m_templates.Get(EDocTemplate::Workspace);
        if (!t)
            t = m_templates.Add(
                EDocTemplate::Workspace,
                std::make_unique<CMyMultiDocTemplate>(
                    kDocTemplateResource, &COndrelGUIDoc::CreateObject, nullptr, nullptr));
        auto* doc = static_cast<COndrelGUIDoc*>(t->CreateNewDocument());
        t->SetDefaultTitle(doc);
        doc->OnNewDocument();
        t->IncrementUntitledCount();
        m_pWorkspaceDoc = doc;
        return doc;
    }

    // The name the next file-name prompt gives; with none queued the prompt
    // is cancelled.
    void QueueFileName(const std::string& path) { m_fileNames.push_back(path); }

    std::vector<std::string> m_log;
    bool m_processResult = true;
    CProgress m_progress{m_log};
    CSheet m_procSheet{m_log, "ProcSheet"};
    CSheet m_viewSheet{m_log, "ViewSheet"};

  private:
    CAppServices* m_previous = nullptr;
    std::deque<std::string> m_fileNames;
};
