// SPDX-License-Identifier: MIT
// The demo file: encoding, decoding and its host file. The layout is in
// demo/DEMO_FORMAT.md; every multi-byte number is little-endian.
#include "demo/demo.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "pc/cd/cd_disc.h"
#include "pc/host_file.h"
#include "pc/machine.h"
#include "pc/pc.h"

namespace {

// Turns a Demo into one block of bytes and back: a 16-byte header, the body and a four-byte CRC
// over both. EncodeDemo has a Writer append the body field by field, then patches in its length
// and adds the checksum. DecodeDemo checks that frame first and only then lets a Reader walk the
// body. The body carries no field names, so EncodeBody and DecodeBody with its helpers must keep
// the same order. Errors inside the body stay in the Reader until DecodeDemo turns them into its
// one-line message.
constexpr size_t HeaderBytes = 16;
constexpr size_t ChecksumBytes = 4;
// Far more than any real data file or run needs; a larger figure in a file
// is taken as damage rather than a reason to allocate.
constexpr uint32_t MaxFileBytes = 16u << 20;
constexpr uint64_t MaxDemoFileBytes = 1ull << 30;

// Bits of the single CD flag byte: an extension with a disc and the door closed is 1 + 8 = 9. A
// new bit must also join the mask in DecodeCd, which refuses unknown ones.
constexpr uint8_t CdExtension = 1, CdDoorOpen = 2, CdRedBook = 4, CdDiscPresent = 8;

// A demo is checked as the command line is: every setting within what its
// option allows, every figure within what a run can produce, so that a
// replay never sets up a machine no command line could.
constexpr uint32_t MaxFrameCostUs = MaxFrameCostMs * 1000;
// The longest run the machine's clock counts (its nanoseconds are signed
// 64-bit where machine time meets the wall clock): some 292 years.
constexpr uint64_t MaxRunTimeUs = INT64_MAX / 1000;

// What the DOS folder can answer to opening or reading a file.
bool IsFolderError(uint16_t error) {
    switch (error) {
        case 0:
        case FileNotFound:
        case PathNotFound:
        case TooManyOpenFiles:
        case FileAccessDenied:
        case InvalidFileHandle:
        case DiskReadError:
        case DiskWriteError:
            return true;
        default:
            return false;
    }
}

// A bare name as the game asks for one: no folder, no drive, no control bytes.
bool IsBareName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// ---------------------------------------------------------------------------
// Writing.

class Writer {
  public:
    std::vector<uint8_t> out;

    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // Unsigned LEB128: seven bits a byte, lowest first, bit 7 set on all
    // but the last.
    void Varint(uint64_t v) {
        // 300 is 0x12C: the first pass writes 0xAC (the low seven bits, 0x2C, with bit 7 set) and
        // leaves 2, which ends the number as 0x02. Zero skips the loop and still takes one byte.
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + n);
    }
    // A short string: one length byte (longer strings are cut at 255).
    void ShortString(const std::string& s) {
        size_t n = s.size() < 255 ? s.size() : 255;
        U8(static_cast<uint8_t>(n));
        Bytes(s.data(), n);
    }
    void PutU32At(size_t at, uint32_t v) { StoreLe32(out.data() + at, v); }
};

void EncodeBody(Writer& w, const Demo& d) {
    w.ShortString(d.recordedBy);
    w.U32(d.seed);
    w.U32(d.memKiB);
    w.U32(d.frameCostUs);
    // The count is one byte, so entries past 255 are left out. Count and loop use the same cut
    // figure to keep the reader in step; files and tracks below do likewise.
    size_t argc = d.arguments.size() < 255 ? d.arguments.size() : 255;
    w.U8(static_cast<uint8_t>(argc));
    for (size_t i = 0; i < argc; ++i) w.ShortString(d.arguments[i]);
    w.U16(d.createError);
    size_t files = d.files.size() < 255 ? d.files.size() : 255;
    w.U8(static_cast<uint8_t>(files));
    for (size_t i = 0; i < files; ++i) {
        const DemoFile& f = d.files[i];
        w.ShortString(f.name);
        w.U16(f.readError);
        w.U16(f.writeError);
        w.U32(static_cast<uint32_t>(f.bytes.size()));
        w.Bytes(f.bytes.data(), f.bytes.size());
    }
    uint8_t cdFlags = (d.cd.extension ? CdExtension : 0) | (d.cd.doorOpen ? CdDoorOpen : 0) |
                      (d.cd.redBookAddressing ? CdRedBook : 0) |
                      (d.cd.discPresent ? CdDiscPresent : 0);
    w.U8(cdFlags);
    size_t tracks = d.cd.tracks.size() < 255 ? d.cd.tracks.size() : 255;
    w.U8(static_cast<uint8_t>(tracks));
    for (size_t i = 0; i < tracks; ++i) {
        w.U8(d.cd.tracks[i].number);
        w.U8(d.cd.tracks[i].control);
        w.U32(static_cast<uint32_t>(d.cd.tracks[i].start));
    }
    w.U32(static_cast<uint32_t>(d.cd.leadOut));
    w.U32(static_cast<uint32_t>(d.keys.size()));
    // Keys are stored as differences from the key before, which keeps the varints short: polls
    // 100, 105, 105 become 100, 5, 0. The subtraction is unsigned, so neither polls nor times may
    // go down along the list.
    uint64_t previous = 0, previousTime = 0;
    for (const DemoKey& k : d.keys) {
        w.Varint(k.poll - previous);
        w.Varint(k.timeUs - previousTime);
        w.U8(k.byte);
        previous = k.poll;
        previousTime = k.timeUs;
    }
    w.U64(d.finalPoll);
    w.U64(d.finalTimeUs);
    w.U8(static_cast<uint8_t>(d.end));
    w.U8(d.exitCode);
}

// ---------------------------------------------------------------------------
// Reading. Every read is bounds-checked; the first failure is kept and all
// later reads give zeros, so the decoder checks once per field group.

class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    size_t Left() const { return bytes_.size() - at_; }
    void Fail(const std::string& what) {
        if (error_.empty()) error_ = what;
    }

    uint8_t U8() {
        if (!Need(1)) return 0;
        return bytes_[at_++];
    }
    uint16_t U16() {
        // The low byte is read in its own statement because C++ does not fix which operand of | is
        // evaluated first; one expression could swap the bytes. U32 and U64 do the same with their
        // halves.
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | uint32_t{U16()} << 16;
    }
    uint64_t U64() {
        uint64_t lo = U32();
        return lo | uint64_t{U32()} << 32;
    }
    uint64_t Varint() {
        uint64_t v = 0;
        // Ten bytes at most, at shifts 0, 7 and so on to 63. AC 02 gives 0x2C, then 2 << 7 = 256,
        // together 300. A tenth byte above 1, which includes one with bit 7 set, leaves the loop
        // for the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = U8();
            if (!Ok()) return 0;
            // The tenth byte may carry only the top bit of 64.
            if (shift == 63 && b > 1) break;
            v |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80)) return v;
        }
        Fail("a number does not fit in 64 bits");
        return 0;
    }
    std::string ShortString() {
        uint8_t n = U8();
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::vector<uint8_t> Bytes(uint32_t n) {
        if (!Need(n)) return {};
        std::vector<uint8_t> v(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return v;
    }

  private:
    bool Need(size_t n) {
        if (!Ok()) return false;
        // Compares n with what is left instead of adding it to at_, so no sum can overflow. at_
        // moves only after this check has passed and so never goes beyond the end.
        if (Left() < n) {
            Fail("its contents end before their last field");
            return false;
        }
        return true;
    }
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    std::string error_;
};

void DecodeFiles(Reader& r, Demo& d) {
    uint8_t count = r.U8();
    for (unsigned i = 0; i < count && r.Ok(); ++i) {
        DemoFile f;
        f.name = r.ShortString();
        f.readError = r.U16();
        f.writeError = r.U16();
        uint32_t size = r.U32();
        if (!r.Ok()) return;
        if (f.name.empty()) return r.Fail("a data file has no name");
        if (!IsBareName(f.name)) return r.Fail("a data file's name is not a bare file name");
        for (const DemoFile& before : d.files)
            if (before.name == f.name) return r.Fail("the data file " + f.name + " comes twice");
        if (!IsFolderError(f.readError) || !IsFolderError(f.writeError))
            return r.Fail("the data file " + f.name + " has an error no DOS folder answers");
        if (size > MaxFileBytes) return r.Fail("the data file " + f.name + " is too large");
        if (f.readError != 0 && size != 0)
            return r.Fail("the data file " + f.name + " has contents but could not be read");
        f.bytes = r.Bytes(size);
        d.files.push_back(std::move(f));
    }
}

// The drive and disc as --cd, --cd-door and --cd-addressing can set them
// up: a tray or a disc only with the extension, tracks only on a disc, and
// a table of contents as a disc has one (tracks numbered from 1 rising by
// one, the ADR of 1, INDEX 01 from 00:02.00 on in rising order, the lead-out
// after the last track and within 99:59.74).
void CheckCd(Reader& r, const DemoCd& cd) {
    if (!cd.extension && (cd.doorOpen || cd.redBookAddressing || cd.discPresent))
        return r.Fail("a CD drive without the CD-ROM extension");
    if (cd.discPresent != !cd.tracks.empty())
        return r.Fail(cd.discPresent ? "a CD without tracks" : "CD tracks without a disc");
    if (cd.tracks.empty()) {
        if (cd.leadOut != 0) r.Fail("a lead-out without a disc");
        return;
    }
    int32_t previous = CdHsgOffset - 1;
    for (size_t i = 0; i < cd.tracks.size(); ++i) {
        const DemoCdTrack& t = cd.tracks[i];
        std::string which = "CD track " + std::to_string(t.number);
        if (t.number != i + 1) return r.Fail("CD tracks are not numbered 1, 2, 3, ...");
        if ((t.control & 0x0F) != 1) return r.Fail(which + " has an unknown control byte");
        if (t.start <= previous || t.start >= CdAddressLimit)
            return r.Fail(which + " starts outside the disc or before the track before it");
        previous = t.start;
    }
    if (cd.leadOut <= previous || cd.leadOut > CdAddressLimit)
        r.Fail("the CD's lead-out is not after its last track within 99:59.74");
}

void DecodeCd(Reader& r, Demo& d) {
    uint8_t flags = r.U8();
    if (flags & ~(CdExtension | CdDoorOpen | CdRedBook | CdDiscPresent))
        return r.Fail("unknown CD flags");
    d.cd.extension = flags & CdExtension;
    d.cd.doorOpen = flags & CdDoorOpen;
    d.cd.redBookAddressing = flags & CdRedBook;
    d.cd.discPresent = flags & CdDiscPresent;
    uint8_t tracks = r.U8();
    for (unsigned i = 0; i < tracks && r.Ok(); ++i) {
        DemoCdTrack t;
        t.number = r.U8();
        t.control = r.U8();
        t.start = static_cast<int32_t>(r.U32());
        d.cd.tracks.push_back(t);
    }
    d.cd.leadOut = static_cast<int32_t>(r.U32());
    if (!r.Ok()) return;
    CheckCd(r, d.cd);
}

void DecodeKeys(Reader& r, Demo& d) {
    uint32_t count = r.U32();
    // Each key takes at least three bytes; a larger count is damage.
    if (!r.Ok() || count > r.Left() / 3) return r.Fail("the key count is larger than the file");
    // The check above ties this allocation to the input: 30 bytes left allow at most 10 keys, each
    // needing one byte per varint and one for the key.
    d.keys.reserve(count);
    uint64_t poll = 0, time = 0;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        uint64_t delta = r.Varint();
        // Tested before adding, because the sum would wrap unnoticed. Without wrapping, polls can
        // only stay equal or rise from key to key; times get the same care.
        if (delta > UINT64_MAX - poll) return r.Fail("a poll number does not fit in 64 bits");
        poll += delta;
        uint64_t timeDelta = r.Varint();
        if (timeDelta > UINT64_MAX - time) return r.Fail("a key's time does not fit in 64 bits");
        time += timeDelta;
        uint8_t byte = r.U8();
        d.keys.push_back(DemoKey{poll, byte, time});
    }
}

void DecodeBody(Reader& r, Demo& d) {
    d.recordedBy = r.ShortString();
    d.seed = r.U32();
    d.memKiB = r.U32();
    d.frameCostUs = r.U32();
    if (!r.Ok()) return;
    if (d.memKiB > MaxFreeMemoryKiB)
        return r.Fail("--mem " + std::to_string(d.memKiB) + " is impossible (at most " +
                      std::to_string(MaxFreeMemoryKiB) + ")");
    if (d.frameCostUs > MaxFrameCostUs)
        return r.Fail("a frame cost of " + std::to_string(d.frameCostUs) +
                      " us is beyond --frame-cost's " + std::to_string(MaxFrameCostMs) + " ms");
    uint8_t argc = r.U8();
    for (unsigned i = 0; i < argc && r.Ok(); ++i) d.arguments.push_back(r.ShortString());
    d.createError = r.U16();
    if (r.Ok() && d.createError != 0 && d.createError != FileAccessDenied)
        return r.Fail("creating a file got an error no DOS folder answers");
    DecodeFiles(r, d);
    DecodeCd(r, d);
    DecodeKeys(r, d);
    d.finalPoll = r.U64();
    d.finalTimeUs = r.U64();
    uint8_t end = r.U8();
    d.exitCode = r.U8();
    if (!r.Ok()) return;
    if (end > static_cast<uint8_t>(DemoEnd::Stopped)) return r.Fail("unknown way of ending");
    d.end = static_cast<DemoEnd>(end);
    if (!d.keys.empty() && d.keys.back().poll > d.finalPoll)
        return r.Fail("a key comes after the last poll");
    if (!d.keys.empty() && d.keys.back().timeUs > d.finalTimeUs)
        return r.Fail("a key comes after the end of the run");
    if (d.finalTimeUs > MaxRunTimeUs)
        return r.Fail("the run lasts longer than the machine's clock counts");
    if (r.Left() != 0) r.Fail("there are bytes after its last field");
}

uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
    return LoadLe32(b.data() + at);
}

}  // namespace

uint32_t DemoChecksum(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large spans in pieces.
    while (!bytes.empty()) {
        // Each piece is at most 2^30 bytes, which fits uInt, and crc carries over, so the pieces
        // give the same result as one run. An empty span skips the loop and gives 0.
        size_t n = bytes.size() < (1u << 30) ? bytes.size() : (1u << 30);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<uint32_t>(crc);
}

std::vector<uint8_t> EncodeDemo(const Demo& demo) {
    Writer w;
    w.Bytes(DemoMagic, sizeof DemoMagic);
    w.U16(DemoFormatVersion);
    w.U16(0);  // flags: none defined
    w.U32(0);  // body length, filled in below
    EncodeBody(w, demo);
    // The length sits at offset 12, after magic (8), version (2) and flags (2). It must be in
    // place before the next line, since the checksum covers the header too.
    w.PutU32At(12, static_cast<uint32_t>(w.out.size() - HeaderBytes));
    w.U32(DemoChecksum(w.out));
    // `out` is a member, so without the move the return would copy it.
    return std::move(w.out);
}

std::optional<Demo> DecodeDemo(std::span<const uint8_t> bytes, std::string& error) {
    // Compares only as much of the magic as is there, so a file cut off after ZEL is reported
    // below as truncated. An empty one is refused here.
    size_t magicSeen = bytes.size() < sizeof DemoMagic ? bytes.size() : sizeof DemoMagic;
    if (bytes.empty() || std::memcmp(bytes.data(), DemoMagic, magicSeen) != 0) {
        error = "not a demo file";
        return std::nullopt;
    }
    if (bytes.size() < HeaderBytes + ChecksumBytes) {
        error = "truncated: " + std::to_string(bytes.size()) + " bytes, too short for a demo";
        return std::nullopt;
    }
    // The size test above makes the fixed header offsets readable. The version comes before length
    // and checksum, so that a demo of another version is named as such and not as damaged.
    uint16_t version = LoadLe16(bytes.data() + 8);
    if (version != DemoFormatVersion) {
        error = "demo format version " + std::to_string(version) + "; this build plays version " +
                std::to_string(DemoFormatVersion);
        return std::nullopt;
    }
    // Summed in 64 bits, as a body length near 4 GiB would wrap in 32. A body of 100 bytes expects
    // a file of 120.
    uint64_t expected = uint64_t{HeaderBytes} + GetU32(bytes, 12) + ChecksumBytes;
    if (bytes.size() < expected) {
        error = "truncated: " + std::to_string(bytes.size()) + " of its " +
                std::to_string(expected) + " bytes";
        return std::nullopt;
    }
    if (bytes.size() > expected) {
        error = "corrupted: " + std::to_string(bytes.size() - expected) +
                " bytes after the end of the demo";
        return std::nullopt;
    }
    size_t checked = bytes.size() - ChecksumBytes;
    if (DemoChecksum(bytes.first(checked)) != GetU32(bytes, checked)) {
        error = "corrupted: the checksum does not match";
        return std::nullopt;
    }
    // Comes after the checksum, so a damaged flag byte is reported as corruption and not as an
    // unknown flag.
    if (bytes[10] != 0 || bytes[11] != 0) {
        error = "uses header flags this build does not know";
        return std::nullopt;
    }
    Reader r(bytes.subspan(HeaderBytes, checked - HeaderBytes));
    Demo demo;
    DecodeBody(r, demo);
    if (!r.Ok()) {
        error = "malformed: " + r.Error();
        return std::nullopt;
    }
    return demo;
}

bool WriteDemoFile(const std::string& path, const Demo& demo, std::string& error) {
    return WriteHostFile(path, EncodeDemo(demo), error);
}

std::optional<Demo> ReadDemoFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadHostFile(path, MaxDemoFileBytes, text, error)) return std::nullopt;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::optional<Demo> demo = DecodeDemo(bytes, error);
    // DecodeDemo sees only bytes, so the path is added to its message here.
    if (!demo) error = path + ": " + error;
    return demo;
}
