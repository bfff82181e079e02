/*
 * Builds a JPEG APP1 segment holding a small TIFF structure with three IFDs placed back to back:
 * IFD0 points at the Exif IFD, which points at a maker-note IFD built from the shot record. Every
 * IFD's size is worked out first with ifd_size, so all offsets are known before TiffWriter writes
 * anything in the chosen byte order.
 */
#include "camera/virtual/shot_exif.hpp"

#include <algorithm>

namespace kestrane::camera {

namespace {

constexpr std::uint16_t type_ascii = 2;
constexpr std::uint16_t type_short = 3;
constexpr std::uint16_t type_long = 4;
constexpr std::uint16_t type_undefined = 7;

// Element counts of the two maker-note arrays; the first element of each array holds its own
// length in bytes.
constexpr std::size_t shot_info_length = 16;
constexpr std::size_t processing_info_length = 14;

class TiffWriter {
 public:
  explicit TiffWriter(bool big_endian) : big_endian_(big_endian) {}

  std::vector<unsigned char> bytes;

  void put(std::size_t at, std::uint32_t value, int width) {
    // Grows the buffer with zeros as needed, so an IFD can be written at an offset past the
    // current end.
    if (bytes.size() < at + width) bytes.resize(at + width);
    for (int i = 0; i < width; ++i) {
      // Writes the low `width` bytes of `value`; e.g. 42 over 2 bytes is 2A 00 little-endian and
      // 00 2A big-endian.
      const int shift = 8 * (big_endian_ ? width - 1 - i : i);
      bytes[at + i] = static_cast<unsigned char>(value >> shift);
    }
  }

 private:
  bool big_endian_;
};

// An entry's value: numbers of one width, raw bytes, or the offset of
// something laid out elsewhere (a sub-IFD) with the count it declares.
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::vector<std::uint32_t> numbers{};
  std::string text{};
  std::uint32_t pointer_count = 0;
  std::uint32_t pointer = 0;

  int width() const { return type == type_short ? 2 : type == type_long ? 4 : 1; }
  std::uint32_t count() const {
    if (type == type_ascii || (type == type_undefined && !text.empty())) {
      return static_cast<std::uint32_t>(text.size());
    }
    // A pointer entry declares `pointer_count`: 1 for the Exif IFD pointer, and the maker-note
    // IFD's size in bytes for the maker note.
    return numbers.empty() ? pointer_count : static_cast<std::uint32_t>(numbers.size());
  }
  bool is_pointer() const { return numbers.empty() && text.empty(); }
  // A pointer's value is the 4-byte offset, which always fits in the entry's own slot.
  std::size_t data_size() const { return is_pointer() ? 4 : count() * width(); }
};

// Rounds odd lengths up to even so each out-of-line value starts on a word boundary; 7 becomes 8.
std::size_t padded(std::size_t size) { return size + (size & 1); }

std::size_t ifd_size(const std::vector<Entry>& entries) {
  // A 2-byte entry count, 12 bytes per entry and a 4-byte next-IFD offset, plus each value over 4
  // bytes, padded; IFD0 with its 3 entries, the 6-byte make string and a 10-byte model string
  // comes to 42 + 6 + 10 = 58.
  std::size_t size = 2 + 12 * entries.size() + 4;
  for (const Entry& entry : entries) {
    if (entry.data_size() > 4) size += padded(entry.data_size());
  }
  return size;
}

void write_data(TiffWriter& out, std::size_t at, const Entry& entry) {
  if (entry.is_pointer()) {
    out.put(at, entry.pointer, 4);
    return;
  }
  for (std::size_t i = 0; i < entry.text.size(); ++i) {
    out.put(at + i, static_cast<unsigned char>(entry.text[i]), 1);
  }
  for (std::size_t i = 0; i < entry.numbers.size(); ++i) {
    out.put(at + i * entry.width(), entry.numbers[i], entry.width());
  }
}

// Entries must come in ascending tag order; values longer than four bytes
// follow the IFD.
void write_ifd(TiffWriter& out, std::size_t at, const std::vector<Entry>& entries) {
  out.put(at, static_cast<std::uint32_t>(entries.size()), 2);
  // Out-of-line values are laid out right after the fixed part, in entry order, advancing exactly
  // as ifd_size counts, so the next IFD begins where this one ends.
  std::size_t data_at = at + 2 + 12 * entries.size() + 4;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const std::size_t slot = at + 2 + 12 * i;
    out.put(slot, entry.tag, 2);
    out.put(slot + 2, entry.type, 2);
    out.put(slot + 4, entry.count(), 4);
    // Zeroed first, so a value shorter than 4 bytes leaves the rest of its slot at zero.
    out.put(slot + 8, 0, 4);
    if (entry.data_size() <= 4) {
      write_data(out, slot + 8, entry);
    } else {
      out.put(slot + 8, static_cast<std::uint32_t>(data_at), 4);
      write_data(out, data_at, entry);
      data_at += padded(entry.data_size());
    }
  }
  out.put(at + 2 + 12 * entries.size(), 0, 4);
  // Makes sure the padding byte after an odd last value exists, since write_data never touches it.
  if (out.bytes.size() < data_at) out.bytes.resize(data_at);
}

std::vector<std::uint32_t> shorts(const std::vector<std::int32_t>& values) {
  std::vector<std::uint32_t> out;
  // Narrowed to 16 bits, so a negative shift is stored as its two's-complement short: -3 becomes
  // 65533.
  for (const std::int32_t value : values) out.push_back(static_cast<std::uint16_t>(value));
  return out;
}

std::vector<Entry> maker_note(const ShotRecord& shot) {
  std::vector<std::int32_t> shot_info(shot_info_length, 0);
  // The array's byte length: 16 shorts give 32.
  shot_info[0] = static_cast<std::int32_t>(2 * shot_info_length);
  shot_info[7] = shot.wb_mode;
  std::vector<Entry> entries{{0x0004, type_short, shorts(shot_info)}};
  if (shot.processing_info) {
    std::vector<std::int32_t> processing(processing_info_length, 0);
    processing[0] = static_cast<std::int32_t>(2 * processing_info_length);
    processing[9] = shot.kelvin;
    processing[12] = shot.shift_ab;
    processing[13] = shot.shift_gm;
    entries.push_back({0x00A0, type_short, shorts(processing)});
  }
  return entries;
}

}  // namespace

std::vector<unsigned char> exif_segment(const ShotRecord& shot) {
  const std::vector<Entry> maker = maker_note(shot);
  std::vector<Entry> exif{
      {0x8827, type_short, {static_cast<std::uint32_t>(std::min(shot.iso_speed, 65535))}},
      {0x9000, type_undefined, {}, "0231"},
      {0x927C, type_undefined, {}, {}, static_cast<std::uint32_t>(ifd_size(maker))},
      {0xA002, type_long, {static_cast<std::uint32_t>(shot.width)}},
      {0xA003, type_long, {static_cast<std::uint32_t>(shot.height)}},
  };
  std::vector<Entry> ifd0{
      {0x010F, type_ascii, {}, std::string("Canon", 6)},
      {0x0110, type_ascii, {}, shot.model + '\0'},
      {0x8769, type_long, {}, {}, 1},
  };
  // IFD0 comes right after the 8-byte TIFF header, which holds the byte-order mark, 42 and IFD0's
  // offset.
  const std::size_t ifd0_at = 8;
  const std::size_t exif_at = ifd0_at + ifd_size(ifd0);
  const std::size_t maker_at = exif_at + ifd_size(exif);
  // Pointers are filled in only now; ifd_size counts a pointer as 4 bytes whatever it holds, so
  // the sizes above stay right.
  ifd0.back().pointer = static_cast<std::uint32_t>(exif_at);
  exif[2].pointer = static_cast<std::uint32_t>(maker_at);

  TiffWriter tiff(shot.big_endian);
  tiff.bytes = {static_cast<unsigned char>(shot.big_endian ? 'M' : 'I'),
                static_cast<unsigned char>(shot.big_endian ? 'M' : 'I')};
  tiff.put(2, 42, 2);
  tiff.put(4, static_cast<std::uint32_t>(ifd0_at), 4);
  write_ifd(tiff, ifd0_at, ifd0);
  write_ifd(tiff, exif_at, exif);
  write_ifd(tiff, maker_at, maker);

  // Marker, length, "Exif" and two zero bytes, then the TIFF structure.
  const std::size_t length = 2 + 6 + tiff.bytes.size();
  // The length field counts itself, the six "Exif" bytes and the TIFF bytes but not the marker,
  // hence the extra 2 here.
  std::vector<unsigned char> segment(2 + length, 0);
  const unsigned char head[] = {0xFF,
                                0xE1,
                                static_cast<unsigned char>(length >> 8),
                                static_cast<unsigned char>(length & 0xFF),
                                'E',
                                'x',
                                'i',
                                'f'};
  std::copy(std::begin(head), std::end(head), segment.begin());
  // The TIFF data starts at 10: marker 2, length 2, "Exif" 4, then two zero bytes left from the
  // vector's fill.
  std::copy(tiff.bytes.begin(), tiff.bytes.end(), segment.begin() + 10);
  return segment;
}

}  // namespace kestrane::camera
