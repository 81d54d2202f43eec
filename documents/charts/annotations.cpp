/*
 * Keeps a list of line annotations and mirrors it into parallel arrays of a chart, where one index
 * across five arrays makes up one line. Adding, removing and clearing change the list first and
 * then call Apply, which empties the arrays and pushes each annotation again under its current
 * position. Attaching a chart and loading from an archive do not call Apply themselves, so it has
 * to follow before the chart shows the list.
 */
#include "documents/charts/annotations.h"

#include <algorithm>

using namespace chart;

namespace {

// The chart arrays of each kind of line annotation.
struct AnnotationArrays {
    int text, color, type, flag, position;
};
constexpr AnnotationArrays kHorizontalArrays = {kHorzLineAnnotationText, kHorzLineAnnotationColor,
                                                kHorzLineAnnotationType, kHorzLineAnnotationFlag,
                                                kHorzLineAnnotation};
constexpr AnnotationArrays kVerticalArrays = {kVertLineAnnotationText, kVertLineAnnotationColor,
                                              kVertLineAnnotationType, kVertLineAnnotationFlag,
                                              kVertLineAnnotation};

const AnnotationArrays& ArraysOf(int kind) {
    // Any kind other than kHorizontal, including an unknown one read from an archive, is taken as
    // vertical.
    return kind == CAnnotations::kHorizontal ? kHorizontalArrays : kVerticalArrays;
}

}  // namespace

// Entry 15 repeats entry 6.
const int32_t CAnnotations::kColorTable[kColors] = {
    0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0DCC0,
};

void CPEAnnotation::Init(CChartModel* chart, int index, int kind) {
    m_chart = chart;
    m_index = index;
    m_kind = kind;
}

void CPEAnnotation::Set(const std::string& text, int color, int type, int flag, double value,
                        int item) {
    m_text = text;
    m_color = color;
    m_type = type;
    m_flag = flag;
    m_value = value;
    m_item = item;
}

void CPEAnnotation::Push(int index) {
    // The index is kept even without a chart, so it matches the list position once one is
    // attached.
    m_index = index;
    if (!m_chart) return;
    const AnnotationArrays& a = ArraysOf(m_kind);
    m_chart->SetTextElement(a.text, index, m_text);
    m_chart->SetElement(a.color, index, m_color);
    m_chart->SetElement(a.type, index, m_type);
    m_chart->SetElement(a.flag, index, m_flag);
    m_chart->SetElement(a.position, index, m_value);
}

void CPEAnnotation::Serialize(CArchive& ar) {
    // The fields carry no tags, so both branches must keep the same order and widths; changing one
    // alone makes stored lists unreadable.
    if (ar.IsStoring()) {
        ar.WriteI32(m_index);
        ar.WriteI32(m_kind);
        ar.WriteString(m_text);
        ar.WriteI32(m_color);
        ar.WriteI32(m_type);
        ar.WriteI32(m_flag);
        ar.WriteF64(m_value);
        ar.WriteI32(m_item);
    } else {
        m_index = ar.ReadI32();
        m_kind = ar.ReadI32();
        m_text = ar.ReadString();
        m_color = ar.ReadI32();
        m_type = ar.ReadI32();
        m_flag = ar.ReadI32();
        m_value = ar.ReadF64();
        m_item = ar.ReadI32();
    }
}

void CAnnotations::AttachChart(CChartModel* chart, int kind) {
    m_chart = chart;
    m_kind = kind;
    for (CPEAnnotation& a : m_list) a.AttachChart(chart);
}

// Returns the new number of annotations, not the position of the added one, which is that number
// minus 1; -1 when the list is full.
int CAnnotations::Add(const std::string& text, double value, int item, int type, int color) {
    if (GetCount() >= kMaxAnnotations) return -1;
    CPEAnnotation a;
    a.Init(m_chart, GetCount(), m_kind);
    if (color == kLeastUsedColor) {
        // The first entry of the least use: the table searched for a use of
        // 0, then 1, and so on. The counters never go below 0, so the search
        // always ends.
        int entry =
            static_cast<int>(std::min_element(m_useCounts, m_useCounts + kColors) - m_useCounts);
        ++m_useCounts[entry];
        color = kColorTable[entry];
    }
    a.Set(text, color, type, 1, value, item);
    m_list.push_back(a);
    Apply();
    return GetCount();
}

int CAnnotations::Remove(int position) {
    if (position < 0 || position >= GetCount()) return -1;
    int color = m_list[position].m_color;
    auto* entry = std::find(kColorTable, kColorTable + kColors, color);
    // An annotation with a colour of its own still frees that table entry
    // once; a counter stays at 0 at least.
    if (entry != kColorTable + kColors && m_useCounts[entry - kColorTable] > 0)
        --m_useCounts[entry - kColorTable];
    m_list.erase(m_list.begin() + position);
    // Positions behind the erased one move down, so all are pushed again: removing position 1 of 3
    // puts the former position 2 at index 1 and returns 2.
    Apply();
    return GetCount();
}

void CAnnotations::RemoveAll() {
    if (m_list.empty()) return;
    m_list.clear();
    std::fill(m_useCounts, m_useCounts + kColors, 0);
    Apply();
}

void CAnnotations::Apply() {
    if (m_chart) {
        const AnnotationArrays& a = ArraysOf(m_kind);
        // Emptied first because the list may have shrunk; pushing alone would leave the old last
        // line in the chart. Without a chart, the loop below still renumbers the annotations.
        for (int id : {a.text, a.color, a.type, a.flag, a.position}) m_chart->EmptyArray(id);
    }
    for (int i = 0; i < GetCount(); ++i) m_list[i].Push(i);
}

CPEAnnotation* CAnnotations::GetAt(int position) {
    if (position < 0 || position >= GetCount()) return nullptr;
    // Points into the list's storage, so it is not to be kept across an Add, a Remove or a load.
    return &m_list[position];
}

int CAnnotations::GetColor(int position) const {
    if (position < 0 || position >= GetCount()) return -1;
    return m_list[position].m_color;
}

int CAnnotations::GetItem(int position) const {
    if (position < 0 || position >= GetCount()) return -1;
    return m_list[position].m_item;
}

void CAnnotations::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(m_list.size()));
        for (CPEAnnotation& a : m_list) a.Serialize(ar);
        return;
    }
    uint32_t count = ar.ReadCount();
    // Checked before the list is allocated, so a damaged count cannot ask for a huge block.
    if (count > static_cast<uint32_t>(kMaxAnnotations))
        throw CArchiveError(CArchiveError::BadFormat, "too many annotations in a list");
    std::vector<CPEAnnotation> list(count);
    for (CPEAnnotation& a : list) {
        // Read into a local list: if the archive throws halfway, m_list and the counters stay as
        // they were. The chart pointer is not stored and is set again for each entry.
        a.Serialize(ar);
        a.AttachChart(m_chart);
    }
    m_list = std::move(list);
    // Use counts are not archived, so automatic colours start again at entry 0 after a load,
    // whatever colours the loaded annotations have.
    std::fill(m_useCounts, m_useCounts + kColors, 0);
}
