/*
 * Builds one table of callbacks for each chart view class and registers it with CChildFrame under
 * the class's name. The frame can then create a view and pass messages to it through plain CView
 * references. A single template makes the tables, finding out at compile time which handlers a
 * class has.
 */
#include "app/dataviewclasses.h"

#include <memory>

#include "app/childframe.h"
#include "documents/charts/bursttsview.h"
#include "documents/charts/burstview.h"
#include "documents/charts/conttsview.h"
#include "documents/charts/profileview.h"

namespace {

// The frame's hooks of a view class, each bound to the view's own handler
// where the class has one; a hook the class has no handler for stays empty,
// so the frame passes that message on to no view of it.
template <class View>
CChildFrame::SViewClass DataViewClass() {
    // Gives null for a view that is not a View or derived from it, so a hook called with another
    // class does nothing. The hooks copy this lambda because they outlive the function.
    auto as = [](CView& v) { return dynamic_cast<View*>(&v); };
    CChildFrame::SViewClass ops;
    ops.create = [] { return std::make_unique<View>(); };
    ops.reloadGraph = [as](CView& v) {
        // Unlike the hooks below, this one is not probed for: a class lacking GetFirstGraph or
        // ReloadGraph does not compile here.
        if (View* view = as(v))
            if (CPEGraph* graph = view->GetFirstGraph()) view->ReloadGraph(graph);
    };
    // Renaming the handler or changing its parameters makes this test false, and the hook then
    // stays empty without a compile error.
    if constexpr (requires(View & view, CPEView * main) { view.SetContourView(main); })
        ops.linkMainView = [as](CView& v, CView* main) {
            // A main view that is not a CPEView reaches SetContourView as null.
            if (View* view = as(v)) view->SetContourView(dynamic_cast<CPEView*>(main));
        };
    if constexpr (requires(View & view, const SVisibleRange& r) { view.OnSyncAxes(0, r); })
        ops.syncAxes = [as](CView& v, int code, double xMin, double xMax, double yMin,
                            double yMax) {
            if (View* view = as(v)) view->OnSyncAxes(code, SVisibleRange{xMin, xMax, yMin, yMax});
        };
    if constexpr (requires(View & view) { view.OnShowBurst(0); })
        ops.showPosition = [as](CView& v, int index) {
            if (View* view = as(v)) view->OnShowBurst(index);
        };
    if constexpr (requires(View & view) { view.OnCellMarkersChanged(0); })
        ops.cellMarkersChanged = [as](CView& v, int quantity) {
            if (View* view = as(v)) view->OnCellMarkersChanged(quantity);
        };
    if constexpr (requires(View & view) { view.OnTimeMarkersChanged(); })
        ops.timeMarkersChanged = [as](CView& v) {
            if (View* view = as(v)) view->OnTimeMarkersChanged();
        };
    return ops;
}

struct SViewClassRow {
    // Not owned; the text must outlive the row.
    const char* name;
    CChildFrame::SViewClass ops;
};

}  // namespace

void RegisterDataViewClasses() {
    const SViewClassRow rows[] = {
        {CContTSView::kClassName, DataViewClass<CContTSView>()},
        {CProfileView::kClassName, DataViewClass<CProfileView>()},
        {CBurstTSView::kClassName, DataViewClass<CBurstTSView>()},
        {CBurstTSProcView::kClassName, DataViewClass<CBurstTSProcView>()},
        {CBurstView::kClassName, DataViewClass<CBurstView>()},
        {CBurstProcView::kClassName, DataViewClass<CBurstProcView>()},
        {CBurstContourView::kClassName, DataViewClass<CBurstContourView>()},
    };
    for (const SViewClassRow& row : rows) CChildFrame::RegisterViewClass(row.name, row.ops);
}
