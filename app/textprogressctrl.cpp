/*
 * Turns a position within a range into a bar and a text, both worked out afresh at each paint.
 * Steps, offsets and the marquee timer all move the position through SetPos, which clamps it and
 * repaints at once; the setters of colour and alignment store their value and schedule a paint
 * with update(). A range change does neither, so the position is fitted to the new range only at
 * the next SetPos.
 */
#include "app/textprogressctrl.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "platform/base/format.h"

namespace {

// Red is the lowest byte, so 0x000000FF is pure red; the top byte is ignored.
QColor FromColorRef(uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

// The minimum is masked so that a negative one cannot spill into the upper half: -1 and 100 give
// 0x0064FFFF. Limits wider than 16 bits lose their upper bits here, though not in the members.
uint32_t PackRange(int minimum, int maximum) {
    return (static_cast<uint32_t>(maximum) << 16) | (static_cast<uint32_t>(minimum) & 0xFFFF);
}

}  // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
    connect(&m_marqueeTimer, &QTimer::timeout, this, [this] { OnMarqueeTick(); });
}

uint32_t CTextProgressCtrl::SetRange(int16_t minimum, int16_t maximum) {
    return SetRange32(minimum, maximum);
}

uint32_t CTextProgressCtrl::SetRange32(int minimum, int maximum) {
    const uint32_t old = PackRange(m_nMin, m_nMax);
    m_nMin = minimum;
    m_nMax = maximum;
    return old;
}

int CTextProgressCtrl::GetRange(bool wantMinimum, int* minimum, int* maximum) const {
    if (minimum) *minimum = m_nMin;
    if (maximum) *maximum = m_nMax;
    return wantMinimum ? m_nMin : m_nMax;
}

// With a maximum of 100 and a block of 20 percent the marquee's top is 120.
int CTextProgressCtrl::Top() const {
    if (!m_bMarquee) return m_nMax;
    // Truncated after adding one half: the marquee's top rounds to nearest.
    return static_cast<int>((static_cast<double>(m_nMax) * (100 + m_nBlockPercent) + 0.5) / 100);
}

int CTextProgressCtrl::SetPos(int pos) {
    const int old = m_nPos;
    const int top = Top();
    m_nPos = pos < m_nMin ? m_nMin : (pos > top ? top : pos);
    // At once: the caller is a long operation that keeps the event loop
    // waiting until it is done.
    if (isVisible()) repaint();
    return old;
}

int CTextProgressCtrl::SetStep(int step) {
    const int old = m_nStep;
    m_nStep = step;
    return old;
}

int CTextProgressCtrl::StepIt() {
    // In 64 bits: a step near the int limits must not overflow.
    int64_t value = static_cast<int64_t>(m_nPos) + m_nStep;
    // With a range of 0 to 100, a step of 10 from 95 gives 105 and wraps to 5; a step of -10 from
    // 3 gives -7 and wraps to 93.
    if (value < m_nMin)
        value = static_cast<int64_t>(m_nMax) - (m_nMin - value);
    else if (value > m_nMax)
        value = static_cast<int64_t>(m_nMin) + (value - m_nMax);
    // Brought back into int before the cast; SetPos then clamps the result to the range.
    value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    return SetPos(static_cast<int>(value));
}

uint32_t CTextProgressCtrl::SetBarColor(uint32_t colour) {
    const uint32_t old = m_clrBar;
    m_clrBar = colour;
    update();
    return old;
}

// Resolves the default to the palette's present colour, while SetBarColor returns the stored
// value, which may be kClrDefault. To restore a colour later, keep the setter's result, or the bar
// stops following the palette.
uint32_t CTextProgressCtrl::GetBarColor() const {
    return m_clrBar == kClrDefault ? ToColorRef(palette().color(QPalette::Highlight)) : m_clrBar;
}

uint32_t CTextProgressCtrl::SetBkColor(uint32_t colour) {
    const uint32_t old = m_clrBk;
    m_clrBk = colour;
    update();
    return old;
}

uint32_t CTextProgressCtrl::GetBkColor() const {
    return m_clrBk == kClrDefault ? ToColorRef(palette().color(QPalette::Button)) : m_clrBk;
}

uint32_t CTextProgressCtrl::SetTextBkColor(uint32_t colour) {
    const uint32_t old = m_clrTextBk;
    m_clrTextBk = colour;
    update();
    return old;
}

uint32_t CTextProgressCtrl::SetTextForeColor(uint32_t colour) {
    const uint32_t old = m_clrTextFore;
    m_clrTextFore = colour;
    update();
    return old;
}

bool CTextProgressCtrl::SetShowPercent(bool show) {
    const bool old = m_bShowPercent;
    m_bShowPercent = show;
    update();
    return old;
}

int CTextProgressCtrl::SetTextAlign(int align) {
    const int old = m_nTextAlign;
    m_nTextAlign = align;
    update();
    return old;
}

void CTextProgressCtrl::SetMarqueeBlockSize(int percent) {
    m_nBlockPercent = percent;
    update();
}

void CTextProgressCtrl::SetMarquee(bool on, int intervalMs) {
    m_bMarquee = on;
    // Stopping the marquee does not bring the percentage back; the caller has to call
    // SetShowPercent again.
    m_bShowPercent = false;
    if (on)
        m_marqueeTimer.start(intervalMs);
    else
        m_marqueeTimer.stop();
    update();
}

void CTextProgressCtrl::SetVertical(bool vertical) {
    m_bVertical = vertical;
    update();
}

void CTextProgressCtrl::OnMarqueeTick() {
    // The block runs to the top, turns, runs back to the minimum.
    static int direction = 1;
    // The turn is decided before the move: at a top of 120 the direction flips and this same tick
    // goes to 119. Each tick moves one position unit, so the speed depends on the range as well as
    // on the interval.
    if (direction > 0 && m_nPos >= Top()) direction = -1;
    if (direction < 0 && m_nPos <= m_nMin) direction = 1;
    SetPos(m_nPos + direction);
}

void CTextProgressCtrl::SetWindowText(const std::string& text) {
    m_strText = text;
    // Repainted at once, as in SetPos, so that a new label shows while the caller keeps the event
    // loop waiting.
    if (isVisible()) repaint();
}

std::string CTextProgressCtrl::GetDisplayText() const {
    std::string text = m_strText;
    // An empty range shows no percentage, which also keeps the division below from a zero divisor.
    // Adding one half rounds to nearest: position 2 of 0 to 3 shows 67%.
    if (m_bShowPercent && m_nMax > m_nMin) {
        const double fraction = static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
        text += StrFormat("%d%%", static_cast<int>(fraction * 100 + 0.5));
    }
    return text;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Nothing is drawn for an empty or reversed range; the fraction below needs a positive span.
    if (m_nMin >= m_nMax) return;

    const QPalette& pal = palette();
    const QColor bar =
        m_clrBar == kClrDefault ? pal.color(QPalette::Highlight) : FromColorRef(m_clrBar);
    const QColor back =
        m_clrBk == kClrDefault ? pal.color(QPalette::Button) : FromColorRef(m_clrBk);
    const QColor textBack =
        m_clrTextBk == kClrDefault ? pal.color(QPalette::WindowText) : FromColorRef(m_clrTextBk);
    const QColor textFore =
        m_clrTextFore == kClrDefault ? pal.color(QPalette::Base) : FromColorRef(m_clrTextFore);

    const QRect area = rect().adjusted(1, 1, -1, -1);
    const double fraction = static_cast<double>(m_nPos - m_nMin) / (m_nMax - m_nMin);
    // The bar along the control's length: [barStart, barEnd) in pixels from
    // the left, or from the bottom when vertical.
    const int length = m_bVertical ? area.height() : area.width();
    // A width of 200 leaves 198 pixels inside the margin, so position 42 of 0 to 100 ends the bar
    // at pixel 83.
    const int barEnd = static_cast<int>(length * fraction);
    int barStart = 0;
    if (m_bMarquee) barStart = std::max(0, barEnd - (length * m_nBlockPercent + 50) / 100);
    // The marquee's end may lie past the control. With 198 pixels, a 20 percent block and position
    // 110, barEnd is 217 and barStart 177, so the 21 pixels up to 198 still show.
    const int barStop = std::min(barEnd, length);

    QRect barRect;
    if (m_bVertical)
        barRect = QRect(area.left(), area.bottom() + 1 - barStop, area.width(),
                        std::max(0, barStop - barStart));
    else
        barRect = QRect(area.left() + barStart, area.top(), std::max(0, barStop - barStart),
                        area.height());

    painter.fillRect(area, back);
    painter.fillRect(barRect, bar);

    const QString text = QString::fromStdString(GetDisplayText());
    painter.setFont(font());
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const QRegion barRegion(barRect);
    // The two regions do not overlap, so each pixel of the text gets one colour. With the marquee,
    // the background may be two pieces, one on each side of the block.
    const QRegion backRegion = QRegion(area).subtracted(barRegion);

    // Called twice with the same text position and different clips, so the halves of a letter cut
    // by the bar's edge meet exactly. Save and restore keep the clip and the rotation of one pass
    // out of the next.
    auto drawText = [&](const QRegion& clip, const QColor& colour) {
        painter.save();
        painter.setClipRegion(clip);
        painter.setPen(colour);
        if (!m_bVertical) {
            int x;
            if (m_nTextAlign == kAlignLeft)
                x = area.left() + 2;
            else if (m_nTextAlign == kAlignRight)
                x = area.right() - textWidth - 3;
            else
                x = area.left() + (area.width() - textWidth) / 2;
            painter.drawText(QRect(x, area.top(), textWidth + 1, area.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            // Turned a quarter anticlockwise, reading upwards.
            int y;
            // Here y is where the text begins, its lower end on screen, so left alignment means
            // the bottom. Centred, a height of 100 and a text width of 40 put y 70 below the top,
            // leaving 30 free at either end.
            if (m_nTextAlign == kAlignLeft)
                y = area.bottom() - 3;
            else if (m_nTextAlign == kAlignRight)
                y = area.top() + textWidth + 2;
            else
                y = area.top() + (area.height() + textWidth) / 2;
            // After the turn, x runs up the screen and y to the right, which is why the text's
            // rectangle takes the area's width as its height.
            painter.translate(area.left(), y);
            painter.rotate(-90);
            painter.drawText(QRect(0, 0, textWidth + 1, area.width()),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        painter.restore();
    };
    drawText(backRegion, textBack);
    drawText(barRegion, textFore);
}
