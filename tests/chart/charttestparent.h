// A window that holds chart windows for the GUI tests, as a view does: it
// creates them over its client area and records their notifications.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "platform/chart/render/chartwindow.h"

class CChartTestParent : public QWidget, public CChartParent {
  public:
    CChartTestParent() { resize(900, 700); }
    CChartModel* CreateChartWindow(int type, uint32_t style, const ChartRect& r, int id) override {
        chart = new CChartWindow(this, this, type, id);
        chart->setGeometry(r.left, r.top, r.Width(), r.Height());
        if (style & chart::kStyleVisible) chart->show();
        return &chart->Model();
    }
    ChartRect GetClientRect() const override { return ChartRect{0, 0, width(), height()}; }
    void OnChartNotify(CChartModel& model, int code) override {
        EXPECT_EQ(&model, &chart->Model());
        codes.push_back(code);
        if (code == chart::kNotifyHotSpot) hotSpot = model.GetHotSpot();
        if (code == chart::kNotifyMenuCommand) chosen = model.GetInt(chart::kMenuItemChosen);
    }
    bool Heard(int code) const {
        for (int c : codes)
            if (c == code) return true;
        return false;
    }

    CChartWindow* chart = nullptr;
    std::vector<int> codes;
    ChartHotSpot hotSpot;
    int chosen = -1;
};
