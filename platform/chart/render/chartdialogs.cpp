/*
 * Fills two dialogs from a chart window and carries the user's choices back to it. The
 * customisation dialog reads the chart's properties once, when it is built, and on OK or Apply
 * writes them back and has the chart rebuilt. The export dialog sends a picture or the data text
 * to a file or the clipboard, and closes after an export that worked. Both keep a pointer to the
 * chart, which is also their Qt parent, so they cannot outlive it.
 */
#include "platform/chart/render/chartdialogs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/base/userprompt.h"
#include "platform/chart/render/chartwindow.h"

using namespace chart;

namespace {

// Grid choices in the order of the list: the codes of kGridLines.
const char* const kGridChoices[] = {"None", "Horizontal", "Vertical", "Both"};

// One row per entry of the format list. Rows stand in the order of the Format enum, because the
// list index picks the row here and is compared with Text and Svg in Export. The image value of
// the last row is never used, since Export handles Text before it looks at it.
struct ExportChoice {
    const char* text;
    CChartWindow::ImageFormat image;
    const char* suffix;
};
const ExportChoice kExportChoices[] = {
    {"PNG image", CChartWindow::ImageFormat::Png, "png"},
    {"JPEG image", CChartWindow::ImageFormat::Jpeg, "jpg"},
    {"BMP image", CChartWindow::ImageFormat::Bmp, "bmp"},
    {"SVG drawing", CChartWindow::ImageFormat::Svg, "svg"},
    {"PDF document", CChartWindow::ImageFormat::Pdf, "pdf"},
    {"Data as text", CChartWindow::ImageFormat::Png, "txt"},
};

}  // namespace

// The controls show the chart as it is now; nothing is written to the model until Apply runs.
CChartCustomizeDialog::CChartCustomizeDialog(CChartWindow* chart) : QDialog(chart), m_chart(chart) {
    setWindowTitle(QStringLiteral("Customize"));
    const CChartModel& m = chart->Model();
    auto* form = new QFormLayout;
    m_title = new QLineEdit(QString::fromStdString(m.GetText(kMainTitle)));
    m_subtitle = new QLineEdit(QString::fromStdString(m.GetText(kSubTitle)));
    m_grid = new QComboBox;
    for (const char* g : kGridChoices) m_grid->addItem(QString::fromUtf8(g));
    // The list index is the property's own code, so a stored value outside 0 to 3 is pulled to the
    // nearest entry rather than leaving the list without a choice.
    m_grid->setCurrentIndex(std::clamp(m.GetInt(kGridLines), 0, 3));
    m_markers = new QCheckBox(QStringLiteral("Mark the data points on the lines"));
    // The tick shows the state of the first axis's left subsets; Apply then sets the choice on
    // both sides of every axis.
    m_markers->setChecked(m.AxisDouble(kPlottingMethod, 0) == kPlotPointsPlusLine);
    m_annotations = new QCheckBox(QStringLiteral("Show the annotations"));
    m_annotations->setChecked(m.GetInt(kShowAnnotations) != 0);
    form->addRow(QStringLiteral("Title:"), m_title);
    form->addRow(QStringLiteral("Subtitle:"), m_subtitle);
    form->addRow(QStringLiteral("Grid lines:"), m_grid);
    form->addRow(m_markers);
    form->addRow(m_annotations);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Apply);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { Apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// All properties are set first and the chart is rebuilt once at the end: Reinitialize takes up the
// new values, RebuildImage draws them and Invalidate asks for the paint.
void CChartCustomizeDialog::Apply() {
    CChartModel& m = m_chart->Model();
    m.SetText(kMainTitle, m_title->text().toStdString());
    m.SetText(kSubTitle, m_subtitle->text().toStdString());
    m.SetInt(kGridLines, m_grid->currentIndex());
    m.SetInt(kShowAnnotations, m_annotations->isChecked() ? 1 : 0);
    // Lines get markers or lose them; bars and points stay as they are.
    for (int axis = 0; axis < m.AxisCount(); ++axis) {
        for (int id : {kPlottingMethod, kPlottingMethodRight}) {
            double method = m.AxisDouble(id, axis);
            // Only the two line methods are exchanged. An axis drawn as bars, points or contour
            // bands fails this test and keeps its method whatever the tick says.
            if (method == kPlotLine || method == kPlotPointsPlusLine)
                m.SetAxisDouble(id, axis, m_markers->isChecked() ? kPlotPointsPlusLine : kPlotLine);
        }
    }
    m.Reinitialize();
    m.RebuildImage();
    m.Invalidate();
}

CChartExportDialog::CChartExportDialog(CChartWindow* chart) : QDialog(chart), m_chart(chart) {
    setWindowTitle(QStringLiteral("Export"));
    m_format = new QComboBox;
    for (const ExportChoice& c : kExportChoices) m_format->addItem(QString::fromUtf8(c.text));
    m_toFile = new QRadioButton(QStringLiteral("File"));
    m_toClipboard = new QRadioButton(QStringLiteral("Clipboard"));
    // Set before the signals are connected, so UpdateControls does not run on half-built controls;
    // the call at the end of the constructor sets the first state.
    m_toFile->setChecked(true);
    m_path = new QLineEdit;
    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    m_width = new QSpinBox;
    m_height = new QSpinBox;
    for (QSpinBox* s : {m_width, m_height}) {
        s->setRange(16, 8000);
        s->setSuffix(QStringLiteral(" px"));
    }
    // The picture starts at the size of the chart on screen but at least 640 by 480: a chart of
    // 500 x 300 offers 640 x 480, one of 900 x 700 keeps its size.
    m_width->setValue(std::max(chart->width(), 640));
    m_height->setValue(std::max(chart->height(), 480));

    auto* destination = new QHBoxLayout;
    destination->addWidget(m_toFile);
    destination->addWidget(m_toClipboard);
    destination->addStretch();
    auto* path = new QHBoxLayout;
    path->addWidget(m_path);
    path->addWidget(browse);
    auto* size = new QHBoxLayout;
    size->addWidget(m_width);
    size->addWidget(new QLabel(QStringLiteral("x")));
    size->addWidget(m_height);
    size->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Format:"), m_format);
    form->addRow(QStringLiteral("Destination:"), destination);
    form->addRow(QStringLiteral("File:"), path);
    form->addRow(QStringLiteral("Size:"), size);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* exportButton =
        buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);
    // A failed export leaves the dialog open with its entries, so that the user can correct them
    // and try again.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Export()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // Watching one of the two buttons is enough, since checking either one toggles the other.
    connect(m_toFile, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateControls();
}

// The path matters only for a file and the pixel size only for a picture; the text export takes
// neither width nor height.
void CChartExportDialog::UpdateControls() {
    bool file = m_toFile->isChecked();
    m_path->setEnabled(file);
    bool picture = m_format->currentIndex() != Text;
    m_width->setEnabled(picture);
    m_height->setEnabled(picture);
}

void CChartExportDialog::Browse() {
    auto* dlg = new QFileDialog(this, QStringLiteral("Export to"));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is taken from the format chosen at this moment; changing the format later does
    // not alter a path already entered.
    dlg->setDefaultSuffix(QString::fromUtf8(kExportChoices[m_format->currentIndex()].suffix));
    connect(dlg, &QFileDialog::fileSelected, this,
            [this](const QString& f) { m_path->setText(f); });
    dlg->open();
}

// Runs one export from the present state of the controls. The text goes through the model, a
// picture file through ExportImage, and a clipboard picture is put together here.
bool CChartExportDialog::Export() {
    int index = std::clamp(m_format->currentIndex(), 0, static_cast<int>(Text));
    const ExportChoice& choice = kExportChoices[index];
    bool file = m_toFile->isChecked();
    QString path = m_path->text().trimmed();
    if (file && path.isEmpty()) {
        ShowMessage("Please enter the name of the file to export to.");
        return false;
    }
    // A name without a suffix gets that of the format, so "report" becomes "report.png" for PNG. A
    // suffix the user typed stays, even when it belongs to another format.
    if (file && QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + choice.suffix;
    bool ok;
    if (index == Text) {
        ok = m_chart->Model().ExportDataAsText(file, path.toStdString());
    } else if (file) {
        ok = m_chart->ExportImage(path, choice.image, m_width->value(), m_height->value());
    } else {
        auto* data = new QMimeData;
        // Every picture format puts a bitmap on the clipboard; SVG adds its drawing beside it, so
        // that a program that cannot read SVG still has something to paste.
        data->setImageData(m_chart->RenderPixmap(m_width->value(), m_height->value()).toImage());
        if (index == Svg)
            data->setData(QStringLiteral("image/svg+xml"),
                          m_chart->SvgBytes(m_width->value(), m_height->value()));
        // The clipboard takes ownership of the data in setMimeData; without a clipboard it is
        // still ours and must be deleted here.
        QClipboard* clipboard = QGuiApplication::clipboard();
        ok = clipboard != nullptr;
        if (ok)
            clipboard->setMimeData(data);
        else
            delete data;
    }
    if (!ok) ShowMessage("The chart could not be exported.");
    return ok;
}
