/*
 * Stateless text helpers that join messages from resource strings and plain text, move text into
 * and out of fixed-size byte fields, test for a directory and lower ASCII case.
 */
#include "core/textutil.h"

#include <sys/stat.h>

#include <cstring>

#include "resources/strings.h"

namespace {

void AppendPair(std::string& out, int id, const char* text) {
    // Id 0 means no resource string, so a pair may carry only its text.
    if (id != 0) {
        // An id the table lacks adds nothing rather than failing the message.
        if (const char* s = LoadResString(static_cast<unsigned>(id))) out += s;
    }
    if (text != nullptr) out += text;
}

}  // namespace

std::string ComposeMessage(int id1, const char* text1, int id2, const char* text2, int id3,
                           const char* text3, int id4, const char* text4) {
    std::string out;
    AppendPair(out, id1, text1);
    AppendPair(out, id2, text2);
    AppendPair(out, id3, text3);
    AppendPair(out, id4, text4);
    return out;
}

// Text that fills the field gets no terminator: "ABCDE" with size 4 stores "ABCD", so readers must
// bound the length, as SetStringFromBytes does.
void CopyTextToField(void* field, const char* text, int size) {
    if (field == nullptr || size <= 0) return;
    auto* dst = static_cast<char*>(field);
    // Zeroing first leaves no old bytes behind a shorter text, and makes null text an all-zero
    // field.
    std::memset(dst, 0, static_cast<size_t>(size));
    if (text == nullptr) return;
    // Never look beyond size characters of the text: it need not be terminated there.
    size_t n = strnlen(text, static_cast<size_t>(size));
    std::memcpy(dst, text, n);
}

void SetStringFromBytes(std::string& out, const void* bytes, int count) {
    out.clear();
    if (bytes == nullptr || count <= 0) return;
    const auto* src = static_cast<const char*>(bytes);
    out.assign(src, strnlen(src, static_cast<size_t>(count)));
}

// stat follows symbolic links, so a link to a directory counts; a failed stat gives false too.
bool DirectoryExists(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Bytes outside A-Z stay unchanged whatever the locale, which keeps UTF-8 sequences intact.
std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
