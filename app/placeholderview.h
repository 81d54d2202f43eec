// The main view of a data document's window until the document's chart
// view takes its place: a plain widget that names the document, so that
// every data document has its child frame and its tab.
#pragma once

#include <QLabel>
#include <memory>

#include "documents/document.h"

class CPlaceholderView : public QLabel, public CView {
  public:
    CPlaceholderView();
    static std::unique_ptr<CView> CreateObject() { return std::make_unique<CPlaceholderView>(); }
    const char* GetRuntimeClassName() const override { return "CPlaceholderView"; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int64_t hint, void* object) override;
};
