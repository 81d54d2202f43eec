/*
 * Builds two modeless scaling dialogs from one base and moves scale settings between their
 * controls and a graph. Create loads the fields from the graph or from one of its axes and shows
 * the window; Apply reads the controls back, looks up the graph and axis again, sets the ranges
 * and reinitializes the graph. Both directions run through one exchange object, whose first
 * refused field stops the rest. OK is Apply followed by closing, and closing passes through
 * OnCancel, which tells the view once.
 */
#include "documents/charts/customizeaxisdlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/userprompt.h"

using namespace chart;

namespace {

// Controls of both templates.
constexpr int kLeftGroup = 1108, kXGroup = 1110, kRightGroup = 1109;
// The position in a mode or type array is the scale code itself: 1009 is at index 2, so it stands
// for mode 2, a fixed maximum. The first id of an array also serves as the key of its radio group.
constexpr int kLeftModes[4] = {1005, 1007, 1009, 1011};
constexpr int kLeftTypes[3] = {1036, 1001, 1003};
constexpr int kLeftMin = 1013, kLeftMax = 1015;
constexpr int kXModes[4] = {1017, 1019, 1021, 1022};
constexpr int kXTypes[3] = {1040, 1023, 1024};
constexpr int kXMinEdit = 1025, kXMaxEdit = 1026;
constexpr int kRightModes[4] = {1027, 1028, 1029, 1030};
constexpr int kRightTypes[3] = {1037, 1031, 1032};
constexpr int kRightMinLabel = 1112, kRightMaxLabel = 1113;
constexpr int kRightMinEdit = 1033, kRightMaxEdit = 1034;
constexpr int kApplyButton = 1035, kOkButton = 1;

// The order must follow the scale codes, because AddScaleGroup pairs texts and ids by index.
const char* const kModeTexts[4] = {"Auto", "Min", "Max", "Min / Max"};
const char* const kTypeTexts[3] = {"Auto", "Linear", "Log"};

// The texts of the data exchange when a field does not parse.
constexpr const char* kNumberMessage = "Please enter a number.";
constexpr const char* kDateTimeMessage = "Please enter a valid date and time.";

}  // namespace

void CScalingDialogHost::OnChartScalesApplied(CPEGraph&, double, double) {}

// The class library's data exchange: each field in turn; the first that
// does not parse shows its message, takes the focus and stops the rest.
class CScalingDlgBase::Exchange {
  public:
    // The direction is fixed for the life of the object: save reads the controls into the fields,
    // otherwise the fields are written to the controls.
    Exchange(CScalingDlgBase& dlg, bool save) : m_dlg(dlg), m_save(save) {}

    bool Double(int id, double& value) {
        QLineEdit* e = m_dlg.Edit(id);
        if (!m_save) {
            // Fifteen significant digits show 0.1 as 0.1; seventeen would show
            // 0.10000000000000001.
            e->setText(QString::fromStdString(StrFormat("%.15g", value)));
            return true;
        }
        if (!ParseWholeNumber(e->text().toStdString(), &value)) return Fail(e, kNumberMessage);
        return true;
    }
    bool DateTime(int id, COleDateTime& value) {
        QLineEdit* e = m_dlg.Edit(id);
        if (!m_save) {
            e->setText(QString::fromStdString(FormatDateTimeEdit(value)));
            return true;
        }
        if (!ParseDateTimeEdit(e->text().toStdString(), value)) return Fail(e, kDateTimeMessage);
        return true;
    }
    bool Radio(int firstId, int& value) {
        QButtonGroup* g = m_dlg.Radios(firstId);
        if (m_save) {
            // With no button checked, checkedId gives -1, so a scale without a choice comes back
            // as the -1 it was loaded with.
            value = g->checkedId();
            return true;
        }
        // No choice shown for -1.
        g->setExclusive(false);
        // An exclusive group refuses to uncheck its last checked button, so exclusivity is lifted
        // while the buttons are set. The ids compared here are the indices given in AddScaleGroup,
        // not the control ids.
        for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == value);
        g->setExclusive(true);
        return true;
    }

  private:
    // The false it returns ends the && chain in DoDataExchange, so the user sees one message at a
    // time, with the offending text selected.
    bool Fail(QLineEdit* e, const char* message) {
        ShowMessage(message, PromptButtons::Ok, PromptIcon::Warning);
        e->setFocus();
        e->selectAll();
        return false;
    }
    CScalingDlgBase& m_dlg;
    bool m_save;
};

CScalingDlgBase::CScalingDlgBase(QWidget* parent, int templateId, const char* xGroupTitle,
                                 bool timeAxis)
    : QDialog(parent), m_templateId(templateId) {
    setWindowTitle(QStringLiteral("Scaling"));
    // Qt deletes the dialog when it closes, so it has to be created with new and not used after
    // OnCancel has returned to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* grid = new QGridLayout(this);
    // The groups are created first and placed afterwards through m_controls, which is why each
    // must be registered there under its group id.
    AddScaleGroup(kLeftGroup, "Left Y Axis", kLeftModes, kLeftTypes, kLeftMin, kLeftMax, 0, 0,
                  false);
    AddScaleGroup(kRightGroup, "Right Y Axis / Z Axis", kRightModes, kRightTypes, kRightMinEdit,
                  kRightMaxEdit, kRightMinLabel, kRightMaxLabel, false);
    AddScaleGroup(kXGroup, xGroupTitle, kXModes, kXTypes, kXMinEdit, kXMaxEdit, 0, 0, timeAxis);
    grid->addWidget(m_controls[kLeftGroup], 0, 0);
    grid->addWidget(m_controls[kRightGroup], 0, 1);
    grid->addWidget(m_controls[kXGroup], 1, 0, 1, 2);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    apply->setObjectName(QString::number(kApplyButton));
    ok->setObjectName(QString::number(kOkButton));
    ok->setDefault(true);
    m_controls[kApplyButton] = apply;
    m_controls[kOkButton] = ok;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

CScalingDlgBase::~CScalingDlgBase() = default;

// Builds one group of mode radios, type radios and two edits, and registers them by id for the
// exchange. A label id of 0 leaves the label unregistered; only the right group passes real ones,
// because SetAxisTitles has to disable its labels too.
void CScalingDlgBase::AddScaleGroup(int groupId, const char* title, const int modes[4],
                                    const int types[3], int minEdit, int maxEdit, int minLabel,
                                    int maxLabel, bool wideEdits) {
    auto* box = new QGroupBox(QString::fromUtf8(title));
    box->setObjectName(QString::number(groupId));
    m_controls[groupId] = box;
    auto* layout = new QGridLayout(box);
    auto addRadios = [&](const int* ids, const char* const* texts, int count, int column) {
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < count; ++i) {
            auto* r = new QRadioButton(QString::fromUtf8(texts[i]));
            r->setObjectName(QString::number(ids[i]));
            // The index becomes the button's id in the group, and so the value that
            // Exchange::Radio reads and writes.
            group->addButton(r, i);
            layout->addWidget(r, i, column);
            m_controls[ids[i]] = r;
        }
        m_radioGroups[ids[0]] = group;
    };
    addRadios(modes, kModeTexts, 4, 0);
    addRadios(types, kTypeTexts, 3, 1);
    auto addEdit = [&](int editId, int labelId, const char* text, int row) {
        auto* label = new QLabel(QString::fromUtf8(text));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::number(editId));
        // Date and time texts need more room than plain numbers.
        edit->setMinimumWidth(wideEdits ? 150 : 90);
        if (labelId) {
            label->setObjectName(QString::number(labelId));
            m_controls[labelId] = label;
        }
        m_controls[editId] = edit;
        layout->addWidget(label, row, 2, Qt::AlignRight);
        layout->addWidget(edit, row, 3);
    };
    addEdit(minEdit, minLabel, "Min:", 0);
    addEdit(maxEdit, maxLabel, "Max:", 1);
    layout->setColumnStretch(3, 1);
}

QWidget* CScalingDlgBase::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The cast is unchecked: pass only the id of an edit that AddScaleGroup has registered.
QLineEdit* CScalingDlgBase::Edit(int id) const { return static_cast<QLineEdit*>(Control(id)); }

// The key is the first id of a mode or type array; any other id makes at() throw.
QButtonGroup* CScalingDlgBase::Radios(int firstId) const { return m_radioGroups.at(firstId); }

// The timer has the dialog as its context, so a pending close is dropped if the dialog is
// destroyed before it fires.
void CScalingDlgBase::SetGraph(CPEGraph* graph, int axisIndex) {
    m_axisIndex = axisIndex;
    // A dialog whose graph is gone closes; the close waits for the graph's
    // deletion to end.
    m_graph = CPEGraphRef(graph, [this] { QTimer::singleShot(0, this, [this] { OnCancel(); }); });
}

// SetGraph must come first: without a graph this returns false and shows nothing. The fields are
// loaded before the window appears.
bool CScalingDlgBase::Create() {
    if (!Graph()) return false;
    OnInitDialog();
    show();
    return true;
}

// Resolved anew at each call, so no axis pointer outlives a reload. Null has two meanings, no axis
// wanted or axis gone, which HasAxis tells apart.
CPEAxis* CScalingDlgBase::Axis() const {
    CPEGraph* graph = Graph();
    return graph && m_axisIndex >= 0 ? graph->GetAxis(m_axisIndex) : nullptr;
}

CPEGraph* CScalingDlgBase::GraphForApply(CPEAxis** axis) {
    CPEGraph* graph = Graph();
    *axis = Axis();
    // Index -1 with a live graph is a valid case and returns the graph with a null axis. Otherwise
    // the dialog is already closing when null comes back, and the caller must stop.
    if (!graph || (HasAxis() && !*axis)) {
        OnCancel();
        return nullptr;
    }
    return graph;
}

// On a refused field the fields exchanged before it already hold their new values; the graph is
// untouched, since OnApply returns before setting a range.
bool CScalingDlgBase::UpdateData(bool save) {
    Exchange dx(*this, save);
    return DoDataExchange(dx);
}

void CScalingDlgBase::OnOK() {
    // A field that does not parse keeps the dialog open.
    if (OnApply()) OnCancel();
}

void CScalingDlgBase::OnCancel() {
    // OK, the window's own close and the delayed close after the graph's end can all arrive here;
    // the flag lets the view be told once. The base reject is called by its qualified name below,
    // because the override leads back here and would return at this test, leaving the window open.
    if (m_closing) return;
    m_closing = true;
    m_graph.Reset();
    if (m_view) m_view->OnScalingDialogClosed();
    // Hides the window; the dialog deletes itself then.
    QDialog::reject();
}

void CScalingDlgBase::ReadAxisScales(const CPEAxis& axis) {
    m_leftType = axis.m_leftType, m_leftMode = axis.m_leftMode;
    m_leftMin = axis.m_leftMin, m_leftMax = axis.m_leftMax;
    m_rightType = axis.m_rightType, m_rightMode = axis.m_rightMode;
    m_rightMin = axis.m_rightMin, m_rightMax = axis.m_rightMax;
}

void CScalingDlgBase::ReadLeftScale(const CPEScale& scale) {
    m_leftType = scale.type, m_leftMode = scale.mode;
    m_leftMin = scale.min, m_leftMax = scale.max;
}

void CScalingDlgBase::ApplyAxisScales(CPEAxis& axis) {
    axis.SetLeftRange(m_leftType, m_leftMode, m_leftMin, m_leftMax);
    axis.SetRightRange(m_rightType, m_rightMode, m_rightMin, m_rightMax);
    axis.Update();
}

// The id must be that of a group box, as the cast is unchecked.
void CScalingDlgBase::SetGroupTitle(int id, const std::string& text) {
    static_cast<QGroupBox*>(Control(id))->setTitle(QString::fromStdString(text));
}

void CScalingDlgBase::EnableControls(std::initializer_list<int> ids, bool enable) {
    for (int id : ids)
        if (QWidget* w = Control(id)) w->setEnabled(enable);
}

void CScalingDlgBase::SetAxisTitles(const CPEAxis& axis) {
    SetGroupTitle(kLeftGroup, axis.m_leftLabel);
    // An empty right label marks an axis without a right scale. Its disabled controls still hold
    // the loaded values, so Apply reads them back and sets the right scale as it was.
    if (axis.m_rightLabel.empty()) {
        SetGroupTitle(kRightGroup, "N/A");
        EnableControls({kRightGroup, kRightModes[0], kRightMinLabel, kRightMaxLabel, kRightMinEdit,
                        kRightMaxEdit, kRightModes[1], kRightModes[2], kRightModes[3],
                        kRightTypes[0], kRightTypes[1], kRightTypes[2]},
                       false);
    } else {
        SetGroupTitle(kRightGroup, axis.m_rightLabel);
    }
}

// ---------------------------------------------------------------- time axis

CCustomizeAxisDlg::CCustomizeAxisDlg(QWidget* parent)
    : CScalingDlgBase(parent, kTemplateId, "X Axis (Time)", true),
      m_timeMin(COleDateTime::GetCurrentTime()),
      m_timeMax(COleDateTime::GetCurrentTime()) {}

// The order decides which of several bad fields is reported: with a bad right maximum and a bad
// start time, only the right maximum gets its message. When loading, each step returns true, so
// the whole chain runs.
bool CCustomizeAxisDlg::DoDataExchange(Exchange& dx) {
    return dx.Double(kRightMaxEdit, m_rightMax) && dx.Double(kRightMinEdit, m_rightMin) &&
           dx.Double(kLeftMin, m_leftMin) && dx.Radio(kRightModes[0], m_rightMode) &&
           dx.Radio(kRightTypes[0], m_rightType) && dx.Radio(kXModes[0], m_xMode) &&
           dx.Radio(kXTypes[0], m_xType) && dx.Radio(kLeftModes[0], m_leftMode) &&
           dx.Radio(kLeftTypes[0], m_leftType) && dx.DateTime(kXMinEdit, m_timeMin) &&
           dx.Double(kLeftMax, m_leftMax) && dx.DateTime(kXMaxEdit, m_timeMax);
}

void CCustomizeAxisDlg::OnInitDialog() {
    CPEGraph* graph = Graph();
    if (!graph) return;
    // With a stacked axis both y scales come from that axis, otherwise from the graph itself. The
    // time scale belongs to the graph in either case.
    if (const CPEAxis* axis = Axis()) {
        ReadAxisScales(*axis);
    } else {
        ReadLeftScale(graph->m_y);
        m_rightType = graph->m_right.type, m_rightMode = graph->m_right.mode;
        m_rightMin = graph->m_right.min, m_rightMax = graph->m_right.max;
    }
    m_xType = graph->m_x.type, m_xMode = graph->m_x.mode;
    // The x limits are date numbers counted in days, where 0.5 is twelve hours; OnApply hands them
    // back as m_dt in the same unit.
    m_timeMin = COleDateTime(graph->m_x.min);
    m_timeMax = COleDateTime(graph->m_x.max);
    m_timeMin.SetStatus(COleDateTime::valid);
    m_timeMax.SetStatus(COleDateTime::valid);
    if (const CPEAxis* axis = Axis()) {
        SetAxisTitles(*axis);
    } else if (CChartModel* chart = graph->GetChart()) {
        SetGroupTitle(kLeftGroup, chart->GetText(kYAxisLabel));
        SetGroupTitle(kRightGroup, chart->GetText(kMainTitle));
    }
    SetGroupTitle(kXGroup, "Time (" + FormatDateTimeEdit(m_timeMin) + " - " +
                               FormatDateTimeEdit(m_timeMax) + ")");
    // Comes last, as it copies the fields filled above into the controls.
    UpdateData(false);
}

bool CCustomizeAxisDlg::OnApply() {
    // Parsing precedes the graph lookup, so a mistyped field keeps the dialog open and changes
    // nothing on the chart.
    if (!UpdateData(true)) return false;
    CPEAxis* axis = nullptr;
    CPEGraph* graph = GraphForApply(&axis);
    if (!graph) return false;
    if (axis) {
        ApplyAxisScales(*axis);
    } else {
        // A chart without stacked axes has no automatic left scale here:
        // the entered minimum and maximum hold.
        if (m_leftMode == kScaleModeAuto) m_leftMode = kScaleModeMinMax;
        graph->SetYRange(m_leftType, m_leftMode, m_leftMin, m_leftMax);
        graph->SetRightYRange(m_rightType, m_rightMode, m_rightMin, m_rightMax);
        // The host is called after the y ranges are set and before the graph is reinitialized.
        if (View()) View()->OnChartScalesApplied(*graph, m_rightMin, m_rightMax);
    }
    graph->SetXRange(m_xType, m_xMode, m_timeMin.m_dt, m_timeMax.m_dt);
    graph->Reinitialize();
    return true;
}

// ---------------------------------------------------------------- other x axis

CCustomize2DAxisDlg::CCustomize2DAxisDlg(QWidget* parent)
    : CScalingDlgBase(parent, kTemplateId, "X Axis", false) {}

// Reports the first bad field in its own order, which differs from the time dialog's: here the x
// limits come before the left ones.
bool CCustomize2DAxisDlg::DoDataExchange(Exchange& dx) {
    return dx.Double(kRightMaxEdit, m_rightMax) && dx.Double(kRightMinEdit, m_rightMin) &&
           dx.Double(kXMaxEdit, m_xMax) && dx.Double(kXMinEdit, m_xMin) &&
           dx.Double(kLeftMax, m_leftMax) && dx.Double(kLeftMin, m_leftMin) &&
           dx.Radio(kRightModes[0], m_rightMode) && dx.Radio(kRightTypes[0], m_rightType) &&
           dx.Radio(kXModes[0], m_xMode) && dx.Radio(kXTypes[0], m_xType) &&
           dx.Radio(kLeftModes[0], m_leftMode) && dx.Radio(kLeftTypes[0], m_leftType);
}

void CCustomize2DAxisDlg::OnInitDialog() {
    CPEGraph* graph = Graph();
    if (!graph) return;
    if (const CPEAxis* axis = Axis()) {
        ReadAxisScales(*axis);
    } else {
        // m_rightType stays -1 on this path, so its radios show no choice; OnApply does not pass
        // it on, since SetZRange takes only mode and limits.
        ReadLeftScale(graph->m_y);
        // The right group holds the z scale, which has no type.
        m_rightMode = graph->m_z.mode;
        m_rightMin = graph->m_z.min, m_rightMax = graph->m_z.max;
    }
    m_xType = graph->m_x.type, m_xMode = graph->m_x.mode;
    m_xMin = graph->m_x.min, m_xMax = graph->m_x.max;
    CChartModel* chart = graph->GetChart();
    if (const CPEAxis* axis = Axis()) {
        SetAxisTitles(*axis);
    } else if (chart) {
        SetGroupTitle(kLeftGroup, chart->GetText(kYAxisLabel));
        SetGroupTitle(kRightGroup, chart->GetText(kMainTitle));
        EnableControls({kRightTypes[0], kRightTypes[1], kRightTypes[2]}, false);
    }
    // Outside the branches above because the x label comes from the chart even when a stacked axis
    // is being scaled.
    if (chart) SetGroupTitle(kXGroup, chart->GetText(kXAxisLabel));
    UpdateData(false);
}

bool CCustomize2DAxisDlg::OnApply() {
    if (!UpdateData(true)) return false;
    CPEAxis* axis = nullptr;
    CPEGraph* graph = GraphForApply(&axis);
    if (!graph) return false;
    // The right-hand fields go back where OnInitDialog took them from: the axis's right scale, or
    // the graph's z scale when there is no stacked axis.
    if (axis) {
        ApplyAxisScales(*axis);
    } else {
        graph->SetYRange(m_leftType, m_leftMode, m_leftMin, m_leftMax);
        graph->SetZRange(m_rightMode, m_rightMin, m_rightMax);
    }
    // The x range is set for both cases, and one Reinitialize then covers all the ranges.
    graph->SetXRange(m_xType, m_xMode, m_xMin, m_xMax);
    graph->Reinitialize();
    return true;
}
