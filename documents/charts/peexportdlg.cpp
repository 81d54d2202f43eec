/*
 * Builds the dialog that asks how a chart is to be exported and keeps its controls in line with
 * the choices made. The choices live in members: UpdateData copies them to the widgets or back,
 * and UpdateControls derives from them what is shown, enabled and labelled. Clicks and edits on
 * the choices go through Changed, which stores the widgets and then lays the controls out again,
 * with m_updating stopping a second round while that runs. DoModal prepares the resolution list
 * and the first layout before the dialog opens.
 */
#include "documents/charts/peexportdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/numparse.h"
#include "platform/base/userprompt.h"

namespace {

// The controls of the template.
constexpr int kFormatRadios[] = {1141, 1142, 1143, 1144, 1145, 1146};
constexpr int kDestinationRadios[] = {1148, 1149, 1150};
// A radio's place in its array, not its control number, is its button id and the value stored in
// the member. 1172 therefore counts as 0 and 1162 as 1, and reordering an array changes what a
// stored value means.
constexpr int kUnitRadios[] = {1172, 1162, 1163, 1165};
constexpr int kJpgRadio = 1144, kPngRadio = 1145, kFileRadio = 1149, kPrinterRadio = 1150;
constexpr int kPixelRadio = 1172;
constexpr int kWidthEdit = 1167, kHeightEdit = 1168, kLargeFont = 1170, kDpiList = 1169,
              kDpiLabel = 1171, kSizeGroup = 1174, kWidthLabel = 1176, kSlashLabel = 1178,
              kUnitLabel = 1180, kPathEdit = 1153, kBrowse = 1154, kHelp = 1160, kOk = 1,
              kCancel = 2;

// The texts run parallel to the id arrays, and the constructor passes the lengths 6, 3 and 4 as
// plain numbers, so a new entry needs a change in all three places.
const char* const kFormatTexts[] = {"E&MF", "&WMF", "&BMP", "&JPG", "&PNG", "&Text / Data"};
const char* const kDestinationTexts[] = {"&Clipboard", "&File", "Pr&inter"};
const char* const kUnitTexts[] = {"Pixels", "Millimeters", "Inches", "Points"};
const char* const kUnitNames[] = {"pixels", "mm", "inches", "points"};
const char* const kDpiChoices[] = {"Off", "100", "200", "300", "400", "500", "600"};
constexpr int kDefaultDpi = 3;  // "300"

// Every control of the size group, and those of them that stay disabled.
const std::vector<int> kSizeControls = {1172,        1162,        1163,      1165,     kWidthEdit,
                                        kHeightEdit, kLargeFont,  kDpiLabel, kDpiList, kSizeGroup,
                                        kWidthLabel, kSlashLabel, kUnitLabel};
// This is kSizeControls without kSizeGroup: the group box itself stays enabled while the twelve
// controls inside it are greyed.
const std::vector<int> kDisabledSizeControls = {1172,        1162,        1163,       1165,
                                                kWidthLabel, kSlashLabel, kUnitLabel, kWidthEdit,
                                                kHeightEdit, kLargeFont,  kDpiLabel,  kDpiList};

}  // namespace

CPEExportDlg::CPEExportDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Dialog"));
    // Makes one exclusive set of radios, using the loop index as button id so that checkedId can
    // be stored directly. Each radio also goes into m_controls under its control number, which is
    // how the layout code finds it.
    auto radios = [&](const int* ids, const char* const* texts, int n, QBoxLayout* into) {
        auto* group = new QButtonGroup(this);
        for (int i = 0; i < n; ++i) {
            auto* r = new QRadioButton(QString::fromUtf8(texts[i]));
            r->setObjectName(QString::number(ids[i]));
            group->addButton(r, i);
            into->addWidget(r);
            m_controls[ids[i]] = r;
        }
        // idClicked comes from clicks and not from setChecked, so filling the radios from the
        // members does not call Changed.
        connect(group, &QButtonGroup::idClicked, this, [this] { Changed(); });
        return group;
    };
    // Registers a control under its number and hands it back as a plain QWidget, hence the casts
    // where the real type is needed.
    auto add = [&](int id, QWidget* w) {
        w->setObjectName(QString::number(id));
        m_controls[id] = w;
        return w;
    };

    auto* formatBox = new QGroupBox(QStringLiteral("Export"));
    auto* formatLayout = new QVBoxLayout(formatBox);
    m_formats = radios(kFormatRadios, kFormatTexts, 6, formatLayout);
    auto* destinationBox = new QGroupBox(QStringLiteral("Export Destination"));
    auto* destinationLayout = new QVBoxLayout(destinationBox);
    m_destinations = radios(kDestinationRadios, kDestinationTexts, 3, destinationLayout);
    auto* pathRow = new QHBoxLayout;
    auto* path = static_cast<QLineEdit*>(add(kPathEdit, new QLineEdit));
    auto* browse =
        static_cast<QPushButton*>(add(kBrowse, new QPushButton(QStringLiteral("B&rowse"))));
    pathRow->addWidget(path);
    pathRow->addWidget(browse);
    destinationLayout->addLayout(pathRow);

    auto* sizeBox =
        static_cast<QGroupBox*>(add(kSizeGroup, new QGroupBox(QStringLiteral("Export Size"))));
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    auto* unitRow = new QHBoxLayout;
    // The row has no parent widget yet; the radios get theirs when the row is added to the layout
    // of the size box.
    m_units = radios(kUnitRadios, kUnitTexts, 4, unitRow);
    sizeLayout->addLayout(unitRow);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(add(kWidthLabel, new QLabel(QStringLiteral("Width:"))));
    sizeRow->addWidget(add(kWidthEdit, new QLineEdit));
    sizeRow->addWidget(add(kSlashLabel, new QLabel(QStringLiteral("/"))));
    sizeRow->addWidget(add(kHeightEdit, new QLineEdit));
    sizeRow->addWidget(add(kUnitLabel, new QLabel(QStringLiteral("pixels"))));
    sizeLayout->addLayout(sizeRow);
    auto* fontRow = new QHBoxLayout;
    auto* largeFont =
        static_cast<QCheckBox*>(add(kLargeFont, new QCheckBox(QStringLiteral("Large Font"))));
    fontRow->addWidget(largeFont);
    fontRow->addStretch();
    fontRow->addWidget(add(kDpiLabel, new QLabel(QStringLiteral("DPI:"))));
    m_dpi = static_cast<QComboBox*>(add(kDpiList, new QComboBox));
    fontRow->addWidget(m_dpi);
    sizeLayout->addLayout(fontRow);

    auto* ok = static_cast<QPushButton*>(add(kOk, new QPushButton(QStringLiteral("&Export"))));
    auto* cancel =
        static_cast<QPushButton*>(add(kCancel, new QPushButton(QStringLiteral("Cancel"))));
    auto* help = static_cast<QPushButton*>(add(kHelp, new QPushButton(QStringLiteral("&Help"))));
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    // The formats and the button column each span both rows, with the destination above the size
    // group between them.
    grid->addWidget(formatBox, 0, 0, 2, 1);
    grid->addWidget(destinationBox, 0, 1);
    grid->addWidget(sizeBox, 1, 1);
    grid->addLayout(buttons, 0, 2, 2, 1);

    // The dialog closes only when the values could be stored; a number that is refused keeps it
    // open.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (UpdateData(true)) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(largeFont, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(m_dpi, &QComboBox::activated, this, [this] { Changed(); });
    // textEdited is not sent for setText, so writing the members into the edits does not come back
    // as a change. editingFinished also covers leaving the field.
    for (int id : {kWidthEdit, kHeightEdit, kPathEdit}) {
        auto* e = static_cast<QLineEdit*>(m_controls[id]);
        connect(e, &QLineEdit::textEdited, this, [this] { Changed(); });
        connect(e, &QLineEdit::editingFinished, this, [this] { Changed(); });
    }
}

QWidget* CPEExportDlg::Control(int id) const {
    // An unknown number gives null here, whereas Show, Enable and SetText use at(), which throws
    // for one.
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

int CPEExportDlg::DoModal() {
    OnInitDialog();
    // Qt reports a rejected dialog as 0, so the result is mapped to 1 or 2, the same numbers as
    // kOk and kCancel.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CPEExportDlg::OnInitDialog() {
    UpdateData(false);
    UpdateControls();
    // Cleared first so that a second DoModal on the same object does not list the choices twice.
    // Setting the index from code does not send activated, so Changed is not called.
    m_dpi->clear();
    for (const char* d : kDpiChoices) m_dpi->addItem(QString::fromUtf8(d));
    m_dpi->setCurrentIndex(kDefaultDpi);
    UpdateControls();
}

void CPEExportDlg::Changed() {
    // Hiding or disabling an edit that has the focus can make it send editingFinished in the
    // middle of UpdateControls; without this test the layout would be started again from inside
    // itself.
    if (m_updating) return;
    // When a number is refused the controls keep their present layout.
    if (UpdateData(true)) UpdateControls();
}

void CPEExportDlg::Show(const std::vector<int>& ids, bool show) {
    for (int id : ids) m_controls.at(id)->setHidden(!show);
}

void CPEExportDlg::Enable(const std::vector<int>& ids, bool enable) {
    for (int id : ids) m_controls.at(id)->setEnabled(enable);
}

void CPEExportDlg::SetText(int id, const char* text) {
    QWidget* w = m_controls.at(id);
    // Only buttons, radios included, take a new text; for another kind of widget the call does
    // nothing.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(QString::fromUtf8(text));
}

// Applied after the common reset, so it states only what differs for a printer: no browsing, no
// font or resolution choice, and new texts for the first size radio and the export button.
void CPEExportDlg::PrinterLayout() {
    Enable({kBrowse}, false);
    Show({kLargeFont, kDpiLabel, kDpiList}, false);
    SetText(kPixelRadio, "Full Page");
    SetText(kOk, "&Print...");
}

void CPEExportDlg::UpdateControls() {
    m_updating = true;
    // A picture does not go to a file.
    if (m_format != kTextData && m_destination == kFile) m_destination = kClipboard;
    // Everything is shown and enabled first, and the steps below only take away. Without this
    // reset, limits set for an earlier format would carry over to the next one.
    for (int id : kFormatRadios) Show({id}, true), Enable({id}, true);
    for (int id : kDestinationRadios) Show({id}, true), Enable({id}, true);
    Show(kSizeControls, true);
    Enable(kSizeControls, true);
    Show({kPathEdit, kBrowse}, true);
    Enable({kPathEdit, kBrowse}, true);
    Show({kHelp}, false);
    static_cast<QLineEdit*>(m_controls[kPathEdit])->setReadOnly(true);
    SetText(kPixelRadio, "Pixels");
    SetText(kOk, "&Export");

    bool printer = m_destination == kPrinter;
    switch (m_format) {
        case kEmf:
        case kWmf:
            SetText(kPixelRadio, "No Specific Size");
            // Printing leaves the switch early, so the first size radio stays visible as "Full
            // Page" and EMF keeps a pixel unit.
            if (printer) {
                PrinterLayout();
                break;
            }
            if (m_destination == kClipboard) Enable({kBrowse}, false);
            if (m_format == kEmf) {
                Show({kPixelRadio}, false);
                // The pixel radio is hidden for EMF, so a unit still set to pixels moves to
                // millimetres; otherwise the chosen unit would have no visible radio.
                if (m_sizeUnit == kPixels) m_sizeUnit = kMillimetres;
            } else {
                SetText(kPixelRadio, "No Specific Size");
            }
            break;
        case kBmp:
        case kJpg:
        case kPng:
            if (printer) {
                PrinterLayout();
                break;
            }
            if (m_destination == kClipboard) Enable({kBrowse}, false);
            Enable({kUnitRadios[1], kUnitRadios[2], kUnitRadios[3]}, false);
            break;
        case kTextData:
            Enable({kPrinterRadio}, false);
            // The destination is corrected before the clipboard test below, so a switch from
            // printer to text also disables the browse button.
            if (printer) m_destination = kClipboard;
            Show(kSizeControls, false);
            if (m_destination == kClipboard) Enable({kBrowse}, false);
            break;
        default:
            break;
    }
    // Must follow the switch, which may have changed the unit: EMF with pixels has become
    // millimetres by now and keeps its width and height fields visible.
    if (m_sizeUnit == kPixels)
        Show({kWidthLabel, kSlashLabel, kUnitLabel, kWidthEdit, kHeightEdit, kLargeFont, kDpiLabel,
              kDpiList},
             false);
    // These last calls override whatever the switch enabled, so they have to stay behind it.
    Enable({kJpgRadio, kPngRadio}, false);
    Enable({kFileRadio}, m_format == kTextData);
    Enable(kDisabledSizeControls, false);
    // The destination and unit may have been corrected above, so the members are written back to
    // the widgets while m_updating is still set.
    UpdateData(false);
    m_updating = false;
}

bool CPEExportDlg::UpdateData(bool save) {
    auto radio = [](QButtonGroup* g, int& value, bool store) {
        if (store) {
            value = g->checkedId();
            return;
        }
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while each button is set. With a value of 2 only button 2 ends up checked; a
        // value that matches no button leaves none checked.
        g->setExclusive(false);
        for (QAbstractButton* b : g->buttons()) b->setChecked(g->id(b) == value);
        g->setExclusive(true);
    };
    auto* largeFont = static_cast<QCheckBox*>(m_controls[kLargeFont]);
    auto* path = static_cast<QLineEdit*>(m_controls[kPathEdit]);
    auto* width = static_cast<QLineEdit*>(m_controls[kWidthEdit]);
    auto* height = static_cast<QLineEdit*>(m_controls[kHeightEdit]);
    if (!save) {
        // UpdateControls calls this with the flag already set, so the earlier value is put back
        // instead of false, which would end its guard too soon.
        bool was = m_updating;
        m_updating = true;
        radio(m_formats, m_format, false);
        radio(m_destinations, m_destination, false);
        radio(m_units, m_sizeUnit, false);
        largeFont->setChecked(m_largeFont != 0);
        // Up to 15 significant digits are written without trailing zeros, so 6.50 appears as 6.5.
        height->setText(QString::fromStdString(StrFormat("%.15g", m_height)));
        width->setText(QString::fromStdString(StrFormat("%.15g", m_width)));
        path->setText(QString::fromStdString(m_filePath));
        static_cast<QLabel*>(m_controls[kUnitLabel])
            ->setText(
                QString::fromUtf8(kUnitNames[m_sizeUnit >= 0 && m_sizeUnit < 4 ? m_sizeUnit : 0]));
        m_updating = was;
        return true;
    }
    radio(m_formats, m_format, true);
    radio(m_destinations, m_destination, true);
    radio(m_units, m_sizeUnit, true);
    m_largeFont = largeFont->isChecked() ? 1 : 0;
    // Height is read before width, and the first text refused ends the transfer. By then the
    // radios and the font choice are already stored, while the path is not.
    for (auto [edit, value] : {std::pair{height, &m_height}, std::pair{width, &m_width}}) {
        if (!ParseWholeNumber(edit->text().toStdString(), value)) {
            ShowMessage("Please enter a number.", PromptButtons::Ok, PromptIcon::Warning);
            edit->setFocus();
            return false;
        }
    }
    m_filePath = path->text().toStdString();
    return true;
}

void CPEExportDlg::OnBrowse() {
    // Stores the controls first, because the handler below writes all members back to the widgets
    // and would otherwise undo newer entries.
    UpdateData(true);
    auto* dlg =
        new QFileDialog(this, QString(), QString(), QStringLiteral("Data Files (*.dat *.txt)"));
    // open() returns at once, so the file dialog outlives this method and deletes itself when it
    // closes.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "run" becomes "run.dat".
    dlg->setDefaultSuffix(QStringLiteral("dat"));
    dlg->selectFile(QStringLiteral("*.dat"));
    dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
    // Sent only when a file is accepted, so cancelling leaves the earlier path as it was.
    connect(dlg, &QFileDialog::fileSelected, this, [this](const QString& file) {
        m_filePath = file.toStdString();
        UpdateData(false);
    });
    dlg->open();
}
