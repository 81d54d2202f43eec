/*
 * Shows and edits the scaling of two analog inputs through three sets of data: the inputs, the
 * dialog's members and the controls. FillFrom copies the inputs to the members, and showing the
 * dialog copies the members to the controls. OK reads the controls back into the members, and
 * ApplyTo hands those to the inputs. FillFrom therefore has to run before the dialog is shown, and
 * ApplyTo after it was accepted. Labels and units travel between members and controls only.
 */
#include "app/analogscalingdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/analoginput.h"
#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/userprompt.h"

namespace {

// The formula under the inputs; its lines are ended by carriage returns.
constexpr const char* kFormula =
    "Scaling and conversion to Engineering Units:\r"
    "    valueE = ( ( ( maxE - minE )  /  ( maxS - minS ) )  *  ( valueS - minS ) ) + minE + "
    "offsetE\r"
    "    valueC = conversion ( valueE ) + offset";

QString Text(const std::string& s) { return QString::fromUtf8(s); }

// Fifteen significant digits keep the text short: 0.1 shows as "0.1", where seventeen would show
// 0.10000000000000001.
QString NumberText(double value) { return QString::fromStdString(StrFormat("%.15g", value)); }

// Grid columns: the input's name, volts min and max with their unit,
// engineering min, max and units, the conversion and its offset, the label.
enum Column {
    // The values are the grid's column numbers, 0 to 9, so their order is the order on screen. The
    // group headings rely on it: a span of 3 from kVoltsMin covers columns 1 to 3, and one from
    // kEngMin covers 4 to 6.
    kName,
    kVoltsMin,
    kVoltsMax,
    kVoltsUnit,
    kEngMin,
    kEngMax,
    kEngUnits,
    kConversion,
    kOffset,
    kLabel
};

}  // namespace

CAnalogScalingDlg::CAnalogScalingDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Analog Inputs"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    // Hands the label back so that the loop below can make the group headings bold; the calls for
    // the second row ignore it.
    auto heading = [&](const char* text, int row, int column, int span = 1) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, row, column, 1, span);
        return label;
    };
    for (QLabel* group :
         {heading("Sensor Units", 0, kVoltsMin, 3), heading("Engineering Units", 0, kEngMin, 3),
          heading("Conversion", 0, kConversion, 2), heading("Label", 0, kLabel)}) {
        QFont bold = group->font();
        bold.setBold(true);
        group->setFont(bold);
    }
    heading("min", 1, kVoltsMin);
    heading("max", 1, kVoltsMax);
    heading("min", 1, kEngMin);
    heading("max", 1, kEngMax);
    heading("units", 1, kEngUnits);
    heading("offset", 1, kOffset);

    // Builds one input's row and stores its controls in r, through which OnInitDialog and accept
    // reach them later. The edits stay empty until the dialog is shown.
    auto addRow = [&](const char* name, int row, SInputRow& r) {
        auto edit = [&](int column, int width) {
            auto* e = new QLineEdit(this);
            e->setFixedWidth(width);
            grid->addWidget(e, row, column);
            return e;
        };
        grid->addWidget(new QLabel(QString::fromUtf8(name), this), row, kName);
        r.voltsMin = edit(kVoltsMin, 64);
        r.voltsMax = edit(kVoltsMax, 64);
        grid->addWidget(new QLabel(QStringLiteral("Volts"), this), row, kVoltsUnit);
        r.engMin = edit(kEngMin, 64);
        r.engMax = edit(kEngMax, 64);
        r.units = edit(kEngUnits, 64);
        r.conversion = new QComboBox(this);
        grid->addWidget(r.conversion, row, kConversion);
        r.offset = edit(kOffset, 64);
        r.label = edit(kLabel, 110);
    };
    addRow("Input 1:", 2, m_input1);
    addRow("Input 2:", 3, m_input2);
    grid->setColumnMinimumWidth(kVoltsUnit, 40);

    // The label breaks lines at line feeds, so the carriage returns are replaced. As plain text
    // the formula also keeps its indentation.
    auto* formula = new QLabel(QString::fromUtf8(kFormula).replace('\r', '\n'), this);
    formula->setTextFormat(Qt::PlainText);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    // accept is virtual, so this connection runs the override below, with its number checks, and
    // not the base version alone.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addSpacing(10);
    left->addWidget(formula);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

// Changes the members only; the controls take them over when the dialog is next shown.
void CAnalogScalingDlg::FillFrom(const CAnalogInput& input1, const CAnalogInput& input2) {
    m_nConversion1 = input1.GetMode();
    m_dVoltsMin1 = input1.GetVoltsMin();
    m_dVoltsMax1 = input1.GetVoltsMax();
    m_dEngMin1 = input1.GetEngineeringMin();
    m_dEngMax1 = input1.GetEngineeringMax();
    m_dOffset1 = input1.GetOffset();
    m_nConversion2 = input2.GetMode();
    m_dVoltsMin2 = input2.GetVoltsMin();
    m_dVoltsMax2 = input2.GetVoltsMax();
    m_dEngMin2 = input2.GetEngineeringMin();
    m_dEngMax2 = input2.GetEngineeringMax();
    m_dOffset2 = input2.GetOffset();
}

void CAnalogScalingDlg::ApplyTo(CAnalogInput& input1, CAnalogInput& input2) const {
    input1.SetScaling(m_nConversion1, m_dVoltsMin1, m_dVoltsMax1, m_dEngMin1, m_dEngMax1,
                      m_dOffset1);
    input2.SetScaling(m_nConversion2, m_dVoltsMin2, m_dVoltsMax2, m_dEngMin2, m_dEngMax2,
                      m_dOffset2);
}

void CAnalogScalingDlg::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. Filling the controls then would overwrite what the user has typed.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CAnalogScalingDlg::OnInitDialog() {
    // One entry per input lets a single loop fill both rows. Row, label and units are references,
    // the numbers are copies, and the table lives for this call only.
    const struct {
        SInputRow& row;
        int conversion;
        double voltsMin, voltsMax, engMin, engMax, offset;
        const std::string &label, &units;
    } inputs[] = {{m_input1, m_nConversion1, m_dVoltsMin1, m_dVoltsMax1, m_dEngMin1, m_dEngMax1,
                   m_dOffset1, m_strLabel1, m_strUnits1},
                  {m_input2, m_nConversion2, m_dVoltsMin2, m_dVoltsMax2, m_dEngMin2, m_dEngMax2,
                   m_dOffset2, m_strLabel2, m_strUnits2}};
    for (const auto& in : inputs) {
        // The dialog can be shown more than once; without clearing, the list would gain the same
        // entries again at each show.
        in.row.conversion->clear();
        // Entries are added in the order of their codes, so a list index is the conversion code
        // itself, here and in accept.
        for (const char* c : kConversions) in.row.conversion->addItem(QString::fromUtf8(c));
        // A code outside the list selects nothing.
        in.row.conversion->setCurrentIndex(in.conversion);
        in.row.voltsMin->setText(NumberText(in.voltsMin));
        in.row.voltsMax->setText(NumberText(in.voltsMax));
        in.row.engMin->setText(NumberText(in.engMin));
        in.row.engMax->setText(NumberText(in.engMax));
        in.row.offset->setText(NumberText(in.offset));
        in.row.label->setText(Text(in.label));
        in.row.units->setText(Text(in.units));
    }
}

// Runs on OK. The base accept, which closes the dialog, is reached only when each number field has
// parsed.
void CAnalogScalingDlg::accept() {
    m_nConversion1 = m_input1.conversion->currentIndex();
    m_nConversion2 = m_input2.conversion->currentIndex();
    struct Field {
        QLineEdit* edit;
        double* member;
    };
    // In the order of the members.
    const Field fields[] = {{m_input1.voltsMin, &m_dVoltsMin1}, {m_input1.voltsMax, &m_dVoltsMax1},
                            {m_input2.voltsMin, &m_dVoltsMin2}, {m_input2.voltsMax, &m_dVoltsMax2},
                            {m_input1.engMin, &m_dEngMin1},     {m_input1.engMax, &m_dEngMax1},
                            {m_input2.engMin, &m_dEngMin2},     {m_input2.engMax, &m_dEngMax2},
                            {m_input1.offset, &m_dOffset1},     {m_input2.offset, &m_dOffset2}};
    // The numbers are collected here first, so one bad field leaves all the number members as they
    // were. If the second input's engineering minimum, at index 6, holds "abc", the six values
    // parsed before it are dropped.
    double values[std::size(fields)] = {};
    for (size_t i = 0; i < std::size(fields); ++i) {
        // The first bad field in table order ends the check, so the user sees one message at a
        // time. Both inputs' volts come before the engineering values, and the offsets come last.
        if (!ParseWholeNumber(fields[i].edit->text().toStdString(), &values[i])) {
            ShowMessage(kNotANumber, PromptButtons::Ok, PromptIcon::Warning);
            fields[i].edit->setFocus();
            // With the text selected, the user's next typing replaces the bad entry.
            fields[i].edit->selectAll();
            return;
        }
    }
    // From here on nothing can be refused, so numbers, labels and units are stored together; the
    // texts are taken as typed, empty ones too.
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i].member = values[i];
    m_strLabel1 = m_input1.label->text().toStdString();
    m_strLabel2 = m_input2.label->text().toStdString();
    m_strUnits1 = m_input1.units->text().toStdString();
    m_strUnits2 = m_input2.units->text().toStdString();
    QDialog::accept();
}
