// The two modeless scaling dialogs of the chart views: "Scaling" of one
// stacked axis (or of a chart without stacked axes) with the time axis
// (CCustomizeAxisDlg), and its twin for charts whose x axis is not time
// (CCustomize2DAxisDlg).
//
// A dialog holds its graph through a weak handle and its axis by index,
// never by pointer: a reload may delete either. When the graph goes, the
// dialog closes; when the axis has gone by the time "Apply" is pressed, it
// closes without applying. The view that opens it is its parent and hears
// when it closes; the dialog deletes itself once closed.
//
// Scale codes as in the graphs: type 0 automatic, 1 linear, 2 logarithmic;
// mode 0 automatic, 1 fixed minimum, 2 fixed maximum, 3 both fixed. A
// radio group that shows no choice holds -1. Times are edited as
// "YYYY-MM-DD HH:MM:SS".
#pragma once

#include <QDialog>
#include <map>

#include "core/systemtime.h"
#include "documents/charts/pegraph.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

// What opens a scaling dialog: the chart view.
class CScalingDialogHost {
  public:
    virtual ~CScalingDialogHost() = default;
    // The dialog is closing; the view forgets it.
    virtual void OnScalingDialogClosed() = 0;
    // "Apply" has set the scales of a chart without stacked axes; the
    // contour view follows with its colour levels and zoom.
    virtual void OnChartScalesApplied(CPEGraph& graph, double rightMin, double rightMax);
};

// What both scaling dialogs share: the three scale groups and the data
// exchange of their fields.
class CScalingDlgBase : public QDialog {
  public:
    // The parent is the opening view.
    CScalingDlgBase(QWidget* parent, int templateId, const char* xGroupTitle, bool timeAxis);
    ~CScalingDlgBase() override;

    // Set by the view before Create: the mouse position (kept, not used),
    // the graph and the index of the axis (-1 for a chart without stacked
    // axes), and the view.
    void SetPoint(ChartPoint point) { m_point = point; }
    void SetGraph(CPEGraph* graph, int axisIndex);
    void SetView(CScalingDialogHost* view) { m_view = view; }
    // Creates the modeless window and shows it.
    virtual bool Create();

    // "Apply": false when the data exchange refused a field (nothing is
    // applied then) or the graph or axis is gone (the dialog closes).
    virtual bool OnApply() = 0;
    void OnOK();
    void OnCancel();
    // Fields to controls (false) or controls to fields (true); false when
    // a text does not parse, after its message.
    bool UpdateData(bool save);

    int TemplateId() const { return m_templateId; }
    CPEGraph* Graph() const { return m_graph.Get(); }
    // A control by its id, for the layout and the tests.
    QWidget* Control(int id) const;

    ChartPoint m_point;
    double m_rightMax = 0.0, m_rightMin = 0.0;
    double m_leftMax = 0.0, m_leftMin = 0.0;
    int m_rightMode = -1, m_rightType = -1;
    int m_xMode = -1, m_xType = -1;
    int m_leftMode = -1, m_leftType = -1;

  protected:
    // The dialog's data exchange, in its own order.
    class Exchange;
    virtual bool DoDataExchange(Exchange& dx) = 0;
    virtual void OnInitDialog() = 0;
    void reject() override { OnCancel(); }

    // The graph's axis, or null for none or one that has gone.
    CPEAxis* Axis() const;
    bool HasAxis() const { return m_axisIndex >= 0; }
    // The graph and axis for "Apply", closing the dialog when they are gone.
    CPEGraph* GraphForApply(CPEAxis** axis);
    CScalingDialogHost* View() const { return m_view; }
    // The left and right scales from the axis, the left one from a scale of
    // the graph; the axis's scales from the fields, pushed to the chart.
    void ReadAxisScales(const CPEAxis& axis);
    void ReadLeftScale(const CPEScale& scale);
    void ApplyAxisScales(CPEAxis& axis);
    // Titles and the right group as the axis has them (step shared by both).
    void SetAxisTitles(const CPEAxis& axis);
    void SetGroupTitle(int id, const std::string& text);
    void EnableControls(std::initializer_list<int> ids, bool enable);

    QLineEdit* Edit(int id) const;
    QButtonGroup* Radios(int firstId) const;

  private:
    void AddScaleGroup(int groupId, const char* title, const int modes[4], const int types[3],
                       int minEdit, int maxEdit, int minLabel, int maxLabel, bool wideEdits);

    int m_templateId;
    CPEGraphRef m_graph;
    int m_axisIndex = -1;
    CScalingDialogHost* m_view = nullptr;
    bool m_closing = false;
    std::map<int, QWidget*> m_controls;
    std::map<int, QButtonGroup*> m_radioGroups;
};

// "Scaling" (dialog 132) of a time-series chart.
class CCustomizeAxisDlg : public CScalingDlgBase {
  public:
    static constexpr int kTemplateId = 132;
    explicit CCustomizeAxisDlg(QWidget* parent);
    bool OnApply() override;

    COleDateTime m_timeMin;
    COleDateTime m_timeMax;

  protected:
    bool DoDataExchange(Exchange& dx) override;
    void OnInitDialog() override;
};

// "Scaling" (dialog 177) of a chart whose x axis is not time.
class CCustomize2DAxisDlg : public CScalingDlgBase {
  public:
    static constexpr int kTemplateId = 177;
    explicit CCustomize2DAxisDlg(QWidget* parent);
    bool OnApply() override;

    double m_xMax = 0.0, m_xMin = 0.0;

  protected:
    bool DoDataExchange(Exchange& dx) override;
    void OnInitDialog() override;
};
