// A progress bar that draws its own text: the label followed by the
// percentage, in one colour over the background and another over the bar, so
// the text changes colour where the bar passes ("Exporting data...  42%").
//
// Every change of position repaints at once (QWidget::repaint), so a long
// operation that blocks the event loop still shows its progress; nothing
// here waits for or spins the event loop.
//
// Colours are 0x00BBGGRR values; kClrDefault stands for the system colour of
// each (highlight for the bar, button face for the background, window text
// over the background, window over the bar).
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

class CTextProgressCtrl : public QWidget {
  public:
    static constexpr uint32_t kClrDefault = 0xFF000000;
    enum TextAlign { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    // Range from the low and high 16-bit words; returns the old range as
    // (old maximum << 16) | (old minimum & 0xFFFF). No repaint.
    uint32_t SetRange(int16_t minimum, int16_t maximum);
    uint32_t SetRange32(int minimum, int maximum);
    // wantMinimum: the minimum, else the maximum; both are stored in the
    // pointers given.
    int GetRange(bool wantMinimum, int* minimum = nullptr, int* maximum = nullptr) const;
    // The position clamped to minimum .. top (the maximum, or beyond it by
    // the marquee block while the marquee runs); repaints; the old position.
    int SetPos(int pos);
    int OffsetPos(int delta) { return SetPos(m_nPos + delta); }
    int SetStep(int step);
    // One step; beyond the maximum it wraps to minimum + (value - maximum),
    // below the minimum to maximum - (minimum - value). The old position.
    int StepIt();
    int GetPos() const { return m_nPos; }

    uint32_t SetBarColor(uint32_t colour);
    uint32_t GetBarColor() const;
    uint32_t SetBkColor(uint32_t colour);
    uint32_t GetBkColor() const;
    // The text colour over the background and over the bar.
    uint32_t SetTextBkColor(uint32_t colour);
    uint32_t GetTextBkColor() const { return m_clrTextBk; }
    uint32_t SetTextForeColor(uint32_t colour);
    uint32_t GetTextForeColor() const { return m_clrTextFore; }
    bool SetShowPercent(bool show);
    int SetTextAlign(int align);
    void SetMarqueeBlockSize(int percent);
    // On: the bar becomes a block that moves to and fro every interval; the
    // percentage is switched off either way.
    void SetMarquee(bool on, int intervalMs);
    void SetVertical(bool vertical);

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const { return m_strText; }
    // What the bar shows now: the text and, when shown, the percentage.
    std::string GetDisplayText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The highest position: the maximum, or with the marquee beyond it by
    // the block, so the block leaves the bar.
    int Top() const;
    void OnMarqueeTick();

    std::string m_strText;
    bool m_bShowPercent = true;
    bool m_bVertical = false;
    bool m_bMarquee = false;
    uint32_t m_clrBar = kClrDefault;
    uint32_t m_clrBk = kClrDefault;
    uint32_t m_clrTextBk = kClrDefault;
    uint32_t m_clrTextFore = kClrDefault;
    int m_nTextAlign = kAlignCentre;
    int m_nPos = 0;
    int m_nStep = 10;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nBlockPercent = 20;
    QTimer m_marqueeTimer;
};
