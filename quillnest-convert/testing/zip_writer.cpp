#include "zip_writer.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quillnest::convert::testing {

namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Raw deflate, as ZIP stores it, fed piece by piece.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  }
  ~Deflater() { deflateEnd(&z_); }
  void feed(std::string_view data, bool last) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    char buffer[64 * 1024];
    int status;
    do {
      z_.next_out = reinterpret_cast<Bytef*>(buffer);
      z_.avail_out = sizeof buffer;
      status = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - z_.avail_out);
    } while (z_.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  std::string out;

 private:
  z_stream z_{};
};

std::uint32_t crc_of(std::uint32_t crc, std::string_view data) {
  return static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

}  // namespace

void ZipWriter::append(std::string name, std::uint16_t flags, std::uint16_t method, std::uint32_t crc,
                       std::uint64_t size, std::string data) {
  auto compressed = static_cast<std::uint32_t>(data.size());
  entries_.push_back({std::move(name), flags, method, crc, compressed, static_cast<std::uint32_t>(size), std::move(data), {}});
}

ZipWriter& ZipWriter::differ(LocalDifference difference) {
  entries_.back().local = std::move(difference);
  return *this;
}

ZipWriter& ZipWriter::add(std::string_view name, std::string_view data, bool deflate, bool encrypted) {
  std::uint32_t crc = crc_of(0, data);
  std::uint16_t flags = encrypted ? 1 : 0;
  if (!deflate) {
    append(std::string(name), flags, 0, crc, data.size(), std::string(data));
    return *this;
  }
  Deflater d;
  d.feed(data, true);
  append(std::string(name), flags, 8, crc, data.size(), std::move(d.out));
  return *this;
}

ZipWriter& ZipWriter::add_repeated(std::string_view name, std::string_view head, std::string_view unit,
                                   std::uint64_t count, std::string_view tail) {
  // Whole runs of the unit at a time keep the calls to zlib few.
  std::string run;
  while (run.size() < (1 << 20)) run += unit;
  std::uint64_t per_run = run.size() / unit.size();
  Deflater d;
  std::uint32_t crc = crc_of(0, head);
  d.feed(head, false);
  for (std::uint64_t left = count; left > 0;) {
    std::uint64_t n = std::min(left, per_run);
    std::string_view piece(run.data(), n * unit.size());
    crc = crc_of(crc, piece);
    d.feed(piece, false);
    left -= n;
  }
  crc = crc_of(crc, tail);
  d.feed(tail, true);
  append(std::string(name), 0, 8, crc, head.size() + count * unit.size() + tail.size(), std::move(d.out));
  return *this;
}

std::string ZipWriter::finish() const {
  std::string out;
  std::string directory;
  for (const Entry& e : entries_) {
    const LocalDifference& l = e.local;
    auto offset = static_cast<std::uint32_t>(static_cast<std::int64_t>(out.size()) + l.offset_shift);
    std::string local_name = l.name.value_or(e.name), extra = l.extra.value_or("");
    put32(out, 0x04034b50);
    put16(out, l.version.value_or(20));
    put16(out, l.flags.value_or(e.flags));
    put16(out, l.method.value_or(e.method));
    put16(out, l.time.value_or(0));
    put16(out, l.date.value_or(0x21));  // 1980-01-01
    put32(out, l.crc.value_or(e.crc));
    put32(out, l.compressed.value_or(e.compressed));
    put32(out, l.size.value_or(e.size));
    put16(out, static_cast<std::uint32_t>(local_name.size()));
    put16(out, static_cast<std::uint32_t>(extra.size()));
    out += local_name;
    out += extra;
    out += e.data;

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, e.flags);
    put16(directory, e.method);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, e.crc);
    put32(directory, e.compressed);
    put32(directory, e.size);
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += e.name;
  }
  std::uint32_t directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put16(out, static_cast<std::uint32_t>(entries_.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_at);
  put16(out, 0);
  return out;
}

std::string zip_of(const std::vector<Part>& parts) {
  ZipWriter w;
  for (const Part& p : parts) w.add(p.name, p.data);
  return w.finish();
}

}  // namespace quillnest::convert::testing
