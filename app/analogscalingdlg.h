// The analog inputs dialog: the scaling of the two analog inputs of a data
// set from sensor volts to engineering units, and the conversion after it.
//
// The caller fills the members (FillFrom takes them from two CAnalogInput),
// runs the dialog and on OK takes them back (ApplyTo re-initialises the
// inputs). Labels and units are shown for the user's notes only: they are no
// part of an analog input.
#pragma once

#include <QDialog>
#include <string>

class CAnalogInput;
class QComboBox;
class QLineEdit;

class CAnalogScalingDlg : public QDialog {
  public:
    // The conversions in the order of their codes.
    static constexpr const char* kConversions[2] = {"NONE", "DO% sat -> mg/l (ppm)"};
    // What a number field that holds no number says (the dialog stays open).
    static constexpr const char* kNotANumber = "Please enter a number.";

    explicit CAnalogScalingDlg(QWidget* parent);

    // The members from the two inputs (labels and units stay as they are).
    void FillFrom(const CAnalogInput& input1, const CAnalogInput& input2);
    // The two inputs set again from the members.
    void ApplyTo(CAnalogInput& input1, CAnalogInput& input2) const;

    // The conversion lists and the edits show the members.
    void OnInitDialog();
    // The conversions from the lists, the numbers and texts from the edits;
    // a field that is not a number is reported and the dialog stays open.
    void accept() override;

    // ---- Members ----
    std::string m_strLabel1;
    std::string m_strLabel2;
    std::string m_strUnits1;
    std::string m_strUnits2;
    double m_dVoltsMin1 = 0.0;
    double m_dVoltsMax1 = 0.0;
    double m_dVoltsMin2 = 0.0;
    double m_dVoltsMax2 = 0.0;
    double m_dEngMin1 = 0.0;
    double m_dEngMax1 = 0.0;
    double m_dEngMin2 = 0.0;
    double m_dEngMax2 = 0.0;
    double m_dOffset1 = 0.0;
    double m_dOffset2 = 0.0;
    int m_nConversion1 = 0;
    int m_nConversion2 = 0;

    // ---- Controls, one row per input ----
    struct SInputRow {
        QLineEdit* voltsMin = nullptr;
        QLineEdit* voltsMax = nullptr;
        QLineEdit* engMin = nullptr;
        QLineEdit* engMax = nullptr;
        QLineEdit* units = nullptr;
        QComboBox* conversion = nullptr;
        QLineEdit* offset = nullptr;
        QLineEdit* label = nullptr;
    };
    SInputRow m_input1;
    SInputRow m_input2;

  protected:
    void showEvent(QShowEvent* event) override;
};
