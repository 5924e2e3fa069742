// Feeds arbitrary bytes to the hive text parser. Whatever it accepts must read
// back to the same keys and values, in the same order, after a write; the
// written text must be its own fixed point. Blank and comment lines put
// between any two lines change nothing: the same bytes are accepted or
// refused, and an accepted hive is the same.
#include "platform/registry/Hivetext.h"

#include <cstdint>
#include <cstdlib>

namespace HiveText = platform::HiveText;

namespace {

void Require(bool condition) {
    if (!condition) abort();
}

// The input with a blank line and a comment line after every line end.
QByteArray Annotated(QByteArray bytes) {
    return bytes.replace("\n", "\n \t\n; note\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto hive = HiveText::Read(input);
    const auto annotated = HiveText::Read(Annotated(input));
    Require(hive.has_value() == annotated.has_value());
    if (!hive) return 0;
    Require(*annotated == *hive);
    const QByteArray written = HiveText::Write(*hive);
    const auto again = HiveText::Read(written);
    Require(again && *again == *hive && HiveText::Write(*again) == written);
    return 0;
}
