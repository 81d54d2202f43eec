/*
 * Stores every property in one map under a key of id and axis slot, and derives the chart's values
 * from it. Setters check the property's kind, find its slot and bump the write counter; scalar
 * getters fall back to the default in the property table. The slot of a per-axis property follows
 * the working axis, so that axis has to be set first, except for the methods that take an axis.
 * Picture calls go on to the host if there is one. Saving walks the map; restoring fills a second
 * map before it changes the first.
 */
#include "platform/chart/chartmodel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/base/archive.h"
#include "platform/base/atomicfile.h"
#include "platform/base/fileerror.h"
#include "platform/base/format.h"
#include "platform/base/saturate.h"

using namespace chart;

namespace {

// Shared empty arrays, so that the getters that return a reference have something lasting to refer
// to when a property is unknown or was never written.
const std::vector<double> kNoNumbers;
const std::vector<std::string> kNoTexts;

bool ValidIndex(int index) { return index >= 0 && index < CChartModel::kMaxElements; }

// An OLE date as "YYYY-MM-DD HH:MM:SS", to the nearest second. Before day 0
// the fraction counts away from day 0, as OLE dates do.
std::string OleDateText(double ole) {
    // Written as a negated range test so that NaN, which fails both comparisons, is printed as a
    // plain number too and never reaches the integer conversions below.
    if (!(ole > -657435.0 && ole < 2958466.0)) return StrFormat("%g", ole);
    double whole = std::trunc(ole);
    // The sign is dropped because the fraction is a time of day on either side of day 0: -1.25 is
    // day -1 with 21600 seconds, 1899-12-29 06:00:00.
    long long seconds = std::llround(std::fabs(ole - whole) * 86400.0);
    long long day = static_cast<long long>(whole);
    // Rounding can reach a full day, which would print as 24:00:00. 1.999999 rounds to 86400
    // seconds and becomes day 2 at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += ole < 0 ? -1 : 1;
    }
    using namespace std::chrono;
    // Day 0 is 1899-12-30, 25569 days before 1970-01-01.
    year_month_day ymd{sys_days{days{day - 25569}}};
    return StrFormat("%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                     seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

CChartModel::CChartModel(int objectType, int controlId) : m_controlId(controlId) {
    SetInt(kObjectType, objectType);
    // Storing the object type counted as a write; the counter starts again so that it covers only
    // what callers do.
    m_writes = 0;
}

int CChartModel::AxisCount() const {
    auto n = static_cast<int>(Numbers(kSubsetsPerAxis).size());
    return std::clamp(n, 1, kMaxAxes);
}

// The axis is clamped again on each use because the stack can shrink after the working axis was
// set: with working axis 2 and two axes left, slot 1 is used. Neither kWorkingAxis nor
// kSubsetsPerAxis may be a per-axis property, since reading them comes back through here and would
// never end.
int CChartModel::SlotOf(const PropertyInfo& info) const {
    if (!(info.flags & PropertyInfo::kPerAxis)) return 0;
    return std::clamp(GetInt(kWorkingAxis), 0, AxisCount() - 1);
}

const CChartModel::Value* CChartModel::Find(int id, int slot) const {
    auto it = m_values.find(MakeKey(id, slot));
    return it == m_values.end() ? nullptr : &it->second;
}

// Creates the entry if it is missing, so a caller that gives up afterwards can leave an empty
// value behind. That does no harm to readers: an empty value reads as one never set. Null means an
// unknown id or the wrong kind, and then nothing is created.
CChartModel::Value* CChartModel::Writable(int id, PropertyInfo::Kind kind,
                                          const PropertyInfo** infoOut) {
    const PropertyInfo* info = FindProperty(id);
    if (!info || info->kind != kind) return nullptr;
    if (infoOut) *infoOut = info;
    return &m_values[MakeKey(id, SlotOf(*info))];
}

// A negative stride in the table means that a row is as long as the current kPoints. Set kPoints
// before addressing such an array by two indices, as the same pair lands elsewhere once it
// changes.
int CChartModel::Stride(const PropertyInfo& info) const {
    if (info.stride < 0) return std::max(GetInt(kPoints), 0);
    return info.stride;
}

bool CChartModel::SetInt(int id, int value) { return SetDouble(id, value); }

int CChartModel::GetInt(int id) const { return SaturateCast<int>(GetDouble(id)); }

// Replaces the whole array with this one number, so a scalar write to an array property drops its
// other elements. A NaN working axis is refused by the last comparison, since NaN differs from
// itself.
bool CChartModel::SetDouble(int id, double value) {
    // The working axis must name one of the stacked axes.
    if (id == kWorkingAxis && (value < 0 || value >= AxisCount() || value != std::trunc(value)))
        return false;
    Value* v = Writable(id, PropertyInfo::Numbers, nullptr);
    if (!v) return false;
    v->numbers.assign(1, value);
    Touch();
    return true;
}

// Reads the first element of an array property. An emptied property gives the table's default,
// just like one never written, while an unknown id or a text property gives 0.
double CChartModel::GetDouble(int id) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info || info->kind != PropertyInfo::Numbers) return 0.0;
    const Value* v = Find(id, SlotOf(*info));
    if (!v || v->numbers.empty()) return info->defaultNumber;
    return v->numbers[0];
}

bool CChartModel::SetText(int id, std::string_view text) {
    Value* v = Writable(id, PropertyInfo::Texts, nullptr);
    if (!v) return false;
    v->texts.assign(1, std::string(text));
    Touch();
    return true;
}

std::string CChartModel::GetText(int id) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info || info->kind != PropertyInfo::Texts) return std::string();
    const Value* v = Find(id, SlotOf(*info));
    if (!v || v->texts.empty()) return info->defaultText ? info->defaultText : "";
    return v->texts[0];
}

// Takes text properties as well, but only with a count of 0; this is what lets EmptyArray clear
// either kind through one call.
bool CChartModel::SetArray(int id, const double* data, size_t count) {
    const PropertyInfo* info = FindProperty(id);
    if (!info || count > static_cast<size_t>(kMaxElements)) return false;
    Value& v = m_values[MakeKey(id, SlotOf(*info))];
    if (info->kind == PropertyInfo::Texts) {
        if (count) return false;
        v.texts.clear();
    } else {
        // A null pointer counts as no data whatever the count says, so it empties the property.
        v.numbers.assign(data, data + (data ? count : 0));
    }
    Touch();
    return true;
}

bool CChartModel::SetTextArray(int id, const std::vector<std::string>& texts) {
    Value* v = Writable(id, PropertyInfo::Texts, nullptr);
    if (!v || texts.size() > static_cast<size_t>(kMaxElements)) return false;
    v->texts = texts;
    Touch();
    return true;
}

bool CChartModel::SetIntArray(int id, const int32_t* data, size_t count) {
    std::vector<double> d(data, data + (data ? count : 0));
    return SetArray(id, d.data(), d.size());
}

bool CChartModel::SetFloatArray(int id, const float* data, size_t count) {
    std::vector<double> d(data, data + (data ? count : 0));
    return SetArray(id, d.data(), d.size());
}

// The count is compared with the room left after first, rather than adding the two, so a huge
// count cannot wrap around and pass.
bool CChartModel::SetSlice(int id, int first, const double* data, size_t count) {
    if (!ValidIndex(first) || count > static_cast<size_t>(kMaxElements - first)) return false;
    Value* v = Writable(id, PropertyInfo::Numbers, nullptr);
    if (!v) return false;
    size_t end = static_cast<size_t>(first) + count;
    // Grows but never shrinks. With 3 numbers stored, first 5 and count 2, the array becomes 7
    // long: elements 3 and 4 are zero, 5 and 6 take the data. Null data only does the growing.
    if (v->numbers.size() < end) v->numbers.resize(end, 0.0);
    if (data) std::copy(data, data + count, v->numbers.begin() + first);
    Touch();
    return true;
}

bool CChartModel::SetSlice(int id, int first, const float* data, size_t count) {
    std::vector<double> d(data, data + (data ? count : 0));
    return SetSlice(id, first, d.data(), d.size());
}

// Returns the stored array itself, without the table's default: an unset property is empty here
// although GetDouble may give a number. The reference shows later writes to the same slot, and
// RestoreState can erase what it refers to, so don't hold it across one.
const std::vector<double>& CChartModel::Numbers(int id) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info) return kNoNumbers;
    const Value* v = Find(id, SlotOf(*info));
    return v ? v->numbers : kNoNumbers;
}

const std::vector<std::string>& CChartModel::Texts(int id) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info) return kNoTexts;
    const Value* v = Find(id, SlotOf(*info));
    return v ? v->texts : kNoTexts;
}

// The axis is checked against kMaxAxes, not AxisCount, so values kept for an axis outside the
// current stack can still be read. A property that is not per axis gives its one shared array for
// any valid axis.
const std::vector<double>& CChartModel::AxisNumbers(int id, int axis) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info || axis < 0 || axis >= kMaxAxes) return kNoNumbers;
    const Value* v = Find(id, (info->flags & PropertyInfo::kPerAxis) ? axis : 0);
    return v ? v->numbers : kNoNumbers;
}

const std::vector<std::string>& CChartModel::AxisTexts(int id, int axis) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info || axis < 0 || axis >= kMaxAxes) return kNoTexts;
    const Value* v = Find(id, (info->flags & PropertyInfo::kPerAxis) ? axis : 0);
    return v ? v->texts : kNoTexts;
}

bool CChartModel::SetAxisArray(int id, int axis, const double* data, size_t count) {
    const PropertyInfo* info = FindProperty(id);
    if (!info || info->kind != PropertyInfo::Numbers || axis < 0 || axis >= kMaxAxes ||
        count > static_cast<size_t>(kMaxElements))
        return false;
    int slot = (info->flags & PropertyInfo::kPerAxis) ? axis : 0;
    m_values[MakeKey(id, slot)].numbers.assign(data, data + (data ? count : 0));
    Touch();
    return true;
}

// Applies the same fallback to the table's default as GetDouble, but for the axis given.
double CChartModel::AxisDouble(int id, int axis) const {
    const auto& n = AxisNumbers(id, axis);
    if (!n.empty()) return n[0];
    const PropertyInfo* info = FindProperty(id);
    return info ? info->defaultNumber : 0.0;
}

std::string CChartModel::AxisText(int id, int axis) const {
    const auto& t = AxisTexts(id, axis);
    if (!t.empty()) return t[0];
    const PropertyInfo* info = FindProperty(id);
    return info && info->defaultText ? info->defaultText : "";
}

bool CChartModel::SetElement(int id, int index, double value) {
    if (!ValidIndex(index)) return false;
    Value* v = Writable(id, PropertyInfo::Numbers, nullptr);
    if (!v) return false;
    // Elements skipped over by the growth become zero, not the property's default or the null data
    // value.
    if (v->numbers.size() <= static_cast<size_t>(index)) v->numbers.resize(index + 1, 0.0);
    v->numbers[index] = value;
    Touch();
    return true;
}

bool CChartModel::SetTextElement(int id, int index, std::string_view text) {
    if (!ValidIndex(index)) return false;
    Value* v = Writable(id, PropertyInfo::Texts, nullptr);
    if (!v) return false;
    if (v->texts.size() <= static_cast<size_t>(index)) v->texts.resize(index + 1);
    v->texts[index] = std::string(text);
    Touch();
    return true;
}

// Looks only at stored elements, so a property that would read as its default still has no element
// 0. A null value pointer just tests whether the element exists.
bool CChartModel::GetElement(int id, int index, double* value) const {
    const auto& n = Numbers(id);
    if (index < 0 || static_cast<size_t>(index) >= n.size()) return false;
    if (value) *value = n[index];
    return true;
}

bool CChartModel::GetTextElement(int id, int index, std::string* text) const {
    const auto& t = Texts(id);
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return false;
    if (text) *text = t[index];
    return true;
}

bool CChartModel::SetElement2(int id, int first, int second, double value) {
    const PropertyInfo* info = FindProperty(id);
    if (!info || first < 0 || second < 0) return false;
    int stride = Stride(*info);
    // Without this test a second index past the row would silently reach into the next row. A
    // stride of 0 refuses every index, which keeps one-index properties out.
    if (second >= stride) return false;
    // Worked out in 64 bits because the product can exceed an int before the limit is tested. With
    // a stride of 4, (2, 1) is element 9.
    long long index = static_cast<long long>(first) * stride + second;
    if (index >= kMaxElements) return false;
    return SetElement(id, static_cast<int>(index), value);
}

bool CChartModel::GetElement2(int id, int first, int second, double* value) const {
    const PropertyInfo* info = FindProperty(id);
    if (!info || first < 0 || second < 0) return false;
    int stride = Stride(*info);
    if (second >= stride) return false;
    long long index = static_cast<long long>(first) * stride + second;
    if (index >= kMaxElements) return false;
    return GetElement(id, static_cast<int>(index), value);
}

// A record of fewer than three numbers counts as no hot spot, so the result keeps its defaults; a
// partial record is never mixed in.
ChartHotSpot CChartModel::GetHotSpot() const {
    const auto& n = Numbers(kHotSpotData);
    ChartHotSpot h;
    if (n.size() >= 3) {
        h.type = SaturateCast<int>(n[0]);
        h.first = SaturateCast<int>(n[1]);
        h.second = SaturateCast<int>(n[2]);
    }
    return h;
}

// Fewer than four numbers give the all-zero rectangle, which IsEmpty reports as empty. For a
// per-axis rectangle, select the working axis first.
ChartRect CChartModel::GetRect(int id) const {
    const auto& n = Numbers(id);
    ChartRect r;
    if (n.size() >= 4) {
        r.left = SaturateCast<int>(n[0]);
        r.top = SaturateCast<int>(n[1]);
        r.right = SaturateCast<int>(n[2]);
        r.bottom = SaturateCast<int>(n[3]);
    }
    return r;
}

ChartPoint CChartModel::GetLastMouse() const {
    const auto& n = Numbers(kLastMouseMove);
    ChartPoint p;
    if (n.size() >= 2) {
        p.x = SaturateCast<int>(n[0]);
        p.y = SaturateCast<int>(n[1]);
    }
    return p;
}

int CChartModel::PointCount() const { return std::clamp(GetInt(kPoints), 0, kMaxElements); }

int CChartModel::SubsetCount() const {
    int points = PointCount();
    int subsets = std::clamp(GetInt(kSubsets), 0, kMaxElements);
    // Also keeps the division below from dividing by zero.
    if (points == 0) return 0;
    // No more subsets than the y data holds rows.
    auto rows = static_cast<int>(Numbers(kYData).size() / static_cast<size_t>(points));
    // Only whole rows count: 250 y values at 100 points a subset hold 2 rows, so a kSubsets of 3
    // gives 2.
    return std::min(subsets, rows);
}

// Tries the subset's own row, then the first row, then the bare point number. With 3 points and
// only 3 x values, point 2 of subset 1 looks for element 5, finds none and takes element 2.
double CChartModel::XValue(int subset, int point) const {
    const auto& x = Numbers(GetInt(kUsingXDataII) ? kXDataII : kXData);
    size_t points = static_cast<size_t>(PointCount());
    size_t at = static_cast<size_t>(subset) * points + static_cast<size_t>(point);
    if (at < x.size()) return x[at];
    if (static_cast<size_t>(point) < x.size()) return x[point];
    return point;  // no x data: the point number
}

double CChartModel::YValue(int subset, int point) const {
    const auto& y = Numbers(kYData);
    size_t at = static_cast<size_t>(subset) * static_cast<size_t>(PointCount()) +
                static_cast<size_t>(point);
    // A point beyond the data reads as the null data value, which DataAsText compares against to
    // leave the field empty.
    return at < y.size() ? y[at] : GetDouble(kNullDataValue);
}

void CChartModel::Reinitialize() {
    ++m_fullReinits;
    if (m_host) m_host->Reinitialize(true);
}

void CChartModel::ReinitializeLight() {
    ++m_lightReinits;
    if (m_host) m_host->Reinitialize(false);
}

void CChartModel::RebuildImage() {
    if (m_host) m_host->RebuildImage();
}

void CChartModel::Invalidate() {
    if (m_host) m_host->Invalidate();
}

// Calls the host directly, so LightReinitCount does not move. The model has to be turned into the
// picture before the image is rendered from it.
void CChartModel::RepaintReadout() {
    if (!m_host) return;
    m_host->Reinitialize(false);
    m_host->RebuildImage();
}

// On a false return from this check the four coordinates are left as the caller passed them.
bool CChartModel::ConvertCoordinates(int axis, double& px, double& py, double& gx, double& gy,
                                     bool right, bool top, bool toPixel) const {
    if (!m_host || axis < 0 || axis >= AxisCount()) return false;
    return m_host->ConvertCoordinates(axis, px, py, gx, gy, right, top, toPixel);
}

void CChartModel::ShowCustomizeDialog() {
    if (m_host) m_host->ShowCustomizeDialog();
}

void CChartModel::ShowExportDialog() {
    if (m_host) m_host->ShowExportDialog();
}

void CChartModel::ShowPrintDialog(bool fullPage) {
    if (m_host) m_host->ShowPrintDialog(fullPage);
}

// Ignores other commands, and an undo when nothing is zoomed. The zoom state is cleared before the
// host is called, so that the host rebuilds from the unzoomed model, and it is cleared without a
// host as well.
void CChartModel::SendCommand(int command) {
    if (command != kCommandUndoZoom || !GetInt(kZoomed)) return;
    SetInt(kZoomed, 0);
    // A later zoom of the x range alone must not find this one's y range.
    SetDouble(kZoomMinY, 0.0);
    SetDouble(kZoomMaxY, 0.0);
    if (m_host) {
        m_host->Reinitialize(true);
        m_host->RebuildImage();
        m_host->Invalidate();
    }
}

void CChartModel::MoveWindow(int x, int y, int width, int height, bool repaint) {
    if (m_host) m_host->MoveWindow(x, y, width, height, repaint);
}

// Without a window the last recorded mouse position stands in, or 0, 0 when none was recorded.
ChartPoint CChartModel::CursorPosition() const {
    return m_host ? m_host->CursorPosition() : GetLastMouse();
}

std::string CChartModel::DataAsText() const {
    int subsets = SubsetCount();
    int points = PointCount();
    double missing = GetDouble(kNullDataValue);
    bool dates = GetInt(kDateTimeMode) != 0;
    // Which subsets the table holds: those of the readout list, or all.
    std::vector<int> columns;
    const auto& readout = Numbers(kSubsetsInReadout);
    if (readout.empty()) {
        for (int s = 0; s < subsets; ++s) columns.push_back(s);
    } else {
        // Keeps the order of the readout list, repeats included, and skips entries outside the
        // subsets. If none is left, the table has just the x column.
        for (double d : readout)
            if (d >= 0 && d < subsets) columns.push_back(static_cast<int>(d));
    }
    std::string out;
    std::string x = GetText(kXAxisLabel);
    out += x.empty() ? "X" : x;
    for (int s : columns) {
        std::string name;
        // A label that is stored but empty stays empty; the numbered name, counted from 1, is only
        // for subsets with no label element.
        if (!GetTextElement(kSubsetLabels, s, &name)) name = StrFormat("Subset %d", s + 1);
        out += '\t';
        out += name;
    }
    out += "\r\n";
    for (int p = 0; p < points; ++p) {
        // The table has a single x column, taken from the first listed subset, even where subsets
        // have x rows of their own.
        double xv = XValue(columns.empty() ? 0 : columns[0], p);
        out += dates ? OleDateText(xv) : StrFormat("%.10g", xv);
        for (int s : columns) {
            out += '\t';
            double y = YValue(s, p);
            // The tab is already written, so a skipped value leaves an empty field and later
            // columns stay in place. Infinities and NaN are skipped like the missing value.
            if (y != missing && std::isfinite(y)) out += StrFormat("%.7g", y);
        }
        out += "\r\n";
    }
    return out;
}

// The clipboard branch ignores the path and fails without a host. For a file, Commit comes last,
// so an exception from Write returns false before it is reached.
bool CChartModel::ExportDataAsText(bool toFile, const std::string& path) const {
    std::string text = DataAsText();
    if (!toFile) return m_host && m_host->CopyTextToClipboard(text);
    try {
        CAtomicFile file(path);
        file.Write(text.data(), text.size());
        file.Commit();
        return true;
    } catch (const CFileError&) {
        return false;
    }
}

std::vector<uint8_t> CChartModel::SaveState() const {
    // An emptied property reads as one never set, so neither is stored: the
    // block of a chart does not depend on which of its lists were ever
    // emptied.
    auto stored = [](const PropertyInfo* info, const Value& value) {
        return info && !(info->flags & PropertyInfo::kTransient) &&
               !(value.numbers.empty() && value.texts.empty());
    };
    CArchive body;
    uint32_t count = 0;
    // The count goes ahead of the entries, so the map is walked twice. Both walks must use the
    // same test, or the count would not match what follows. The map is sorted by key, so equal
    // contents give equal bytes.
    for (const auto& [key, value] : m_values)
        if (stored(FindProperty(static_cast<int>(key / 32u)), value)) ++count;
    body.WriteU32(count);
    for (const auto& [key, value] : m_values) {
        const PropertyInfo* info = FindProperty(static_cast<int>(key / 32u));
        if (!stored(info, value)) continue;
        // An entry is the id, the axis slot, the kind and the element count, 10 bytes together,
        // then the elements. RestoreState reads them in this order, so a change here needs one
        // there and a new kStateVersion.
        body.WriteI32(info->id);
        body.WriteU8(static_cast<uint8_t>(key % 32u));
        body.WriteU8(info->kind);
        if (info->kind == PropertyInfo::Texts) {
            body.WriteU32(static_cast<uint32_t>(value.texts.size()));
            for (const auto& t : value.texts) body.WriteString(t);
        } else {
            body.WriteU32(static_cast<uint32_t>(value.numbers.size()));
            for (double d : value.numbers) body.WriteF64(d);
        }
    }
    CArchive block;
    block.WriteU32(kStateMagic);
    block.WriteU32(kStateVersion);
    block.WriteU32(static_cast<uint32_t>(body.Bytes().size()));
    block.WriteBytes(body.Bytes().data(), body.Bytes().size());
    return block.Bytes();
}

bool CChartModel::RestoreState(const uint8_t* data, size_t size) {
    if (!data || size < 12 || size > kMaxStateBytes) return false;
    // Everything is read into this map first. Each failure below returns before m_values is
    // touched, which is what leaves the model unchanged.
    std::map<Key, Value> restored;
    try {
        CArchive ar(data, size);
        if (ar.ReadU32() != kStateMagic || ar.ReadU32() != kStateVersion) return false;
        if (ar.ReadU32() != ar.Remaining()) return false;
        uint32_t count = ar.ReadU32();
        // Each entry takes at least 10 bytes.
        if (count > ar.Remaining() / 10) return false;
        for (uint32_t i = 0; i < count; ++i) {
            int id = ar.ReadI32();
            uint8_t slot = ar.ReadU8();
            uint8_t kind = ar.ReadU8();
            uint32_t n = ar.ReadU32();
            if (n > ar.Remaining()) return false;
            const PropertyInfo* info = FindProperty(id);
            // The slot must be one a setter could have used: 0 for a shared property, below
            // kMaxAxes for a per-axis one. A property whose kind in the table differs from the
            // block is dropped rather than converted.
            bool keep = info && info->kind == kind && !(info->flags & PropertyInfo::kTransient) &&
                        slot < kMaxAxes && (slot == 0 || (info->flags & PropertyInfo::kPerAxis));
            Value v;
            // The elements are read even if the entry will be dropped, since that moves the
            // archive on to the next entry. An unknown kind has no known element size, so the
            // whole block is refused.
            if (kind == PropertyInfo::Texts) {
                for (uint32_t k = 0; k < n; ++k) v.texts.push_back(ar.ReadString());
            } else if (kind == PropertyInfo::Numbers) {
                // Checked before the resize so that a damaged count cannot ask for a huge
                // allocation: 1000 bytes left allow at most 125 numbers.
                if (n > ar.Remaining() / 8) return false;
                v.numbers.resize(n);
                for (uint32_t k = 0; k < n; ++k) v.numbers[k] = ar.ReadF64();
            } else {
                return false;
            }
            // Ids this chart does not know are passed over.
            if (keep) restored[MakeKey(id, slot)] = std::move(v);
        }
        if (ar.Remaining() != 0) return false;
    } catch (const CArchiveError&) {
        return false;
    }
    // What the window and the data loads wrote stays; the look is replaced.
    for (auto it = m_values.begin(); it != m_values.end();) {
        const PropertyInfo* info = FindProperty(static_cast<int>(it->first / 32u));
        if (info && !(info->flags & PropertyInfo::kTransient))
            it = m_values.erase(it);
        else
            ++it;
    }
    // The stored look was erased above, so a property missing from the block is back at its
    // default rather than keeping its old value.
    for (auto& [key, value] : restored) m_values[key] = std::move(value);
    Touch();
    return true;
}

// Without a parent the caller owns the returned model and ends it with ChartDestroy. With one, the
// result can be null and has to be checked.
CChartModel* ChartCreate(int objectType, uint32_t style, const ChartRect& rect,
                         CChartParent* parent, int controlId) {
    if (parent) return parent->CreateChartWindow(objectType, style, rect, controlId);
    return new CChartModel(objectType, controlId);
}

// A model with a host belongs to its window, so only the window is ended; deleting the model here
// as well would free it twice. The pointer must not be used afterwards in either case.
void ChartDestroy(CChartModel* chart) {
    if (!chart) return;
    if (CChartHost* host = chart->Host())
        host->DestroyWindow();
    else
        delete chart;
}
