/*
 * Shows the document's title centred on a filled base-colour background, setting it again at each
 * update while a document is attached.
 */
#include "app/placeholderview.h"

CPlaceholderView::CPlaceholderView() {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CPlaceholderView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CPlaceholderView::OnUpdate(CView*, int64_t, void*) {
    if (CDocument* doc = GetDocument()) setText(QString::fromStdString(doc->GetTitle()));
}
