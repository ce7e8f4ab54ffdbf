// SPDX-License-Identifier: MIT
// The PCX title picture loader: the decoding rule, the header and palette
// rules, LoadPcx on the emulated PC (memory guard, DAC, heap block, fatal
// file errors), and pictures written by ImageMagick.
#include "program/pcx/pcx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "program/vga/vga.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Palette = std::array<uint8_t, 768>;

// --- Making PCX files --------------------------------------------------------

struct Layout {
    // The defaults describe a header that ReadPcxHeader accepts: ymax 199 less ymin 0 plus one
    // gives 200 lines of 320 bytes. Tests change single fields to get other headers.
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint16_t ymin = 0;
    uint16_t ymax = 199;
    uint16_t bytesPerLine = 320;
};

// Stores v low byte first: 319 (13Fh) becomes 3Fh, 01h. The caller must make sure that b already
// holds at + 2 bytes, as nothing is appended or checked here.
void PutWord(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Builds header, encoded data, marker and palette in that order. The marker thus lies exactly 769
// bytes before the end (1 + 768), which is where the tests below go to spoil it. Header bytes not
// set here stay 0. The encoded data is taken as it is, so it need not match the line count in the
// header.
Bytes PcxFile(const Bytes& encoded, const Palette& palette, Layout layout = {}) {
    Bytes file(PcxHeaderBytes, 0);
    file[0] = 10;
    file[1] = layout.version;
    file[2] = layout.encoding;
    file[3] = 8;
    PutWord(file, 6, layout.ymin);
    PutWord(file, 8, 319);
    PutWord(file, 10, layout.ymax);
    file[65] = 1;
    PutWord(file, 66, layout.bytesPerLine);
    file.reserve(file.size() + encoded.size() + PcxTrailerBytes);
    file.insert(file.end(), encoded.begin(), encoded.end());
    file.push_back(PcxPaletteMarker);
    file.insert(file.end(), palette.begin(), palette.end());
    return file;
}

// Run-length encoding line by line, runs of up to 63.
Bytes Encode(const Bytes& pixels, size_t lineLength) {
    // Each line is encoded on its own, so a run never crosses a line end even when the next line
    // goes on with the same value. lineLength must not be 0, or the outer loop would not advance.
    Bytes out;
    for (size_t line = 0; line < pixels.size(); line += lineLength) {
        size_t k = line;
        // The last line may be shorter than lineLength when the pixels do not divide evenly.
        const size_t end = std::min(line + lineLength, pixels.size());
        while (k < end) {
            size_t run = 1;
            while (k + run < end && run < 63 && pixels[k + run] == pixels[k]) ++run;
            // A count byte is also needed for a single pixel of C0h or above, which would
            // otherwise be read as a count itself. So one C0h becomes C1h C0h, five 07h become C5h
            // 07h, and one 07h stays 07h.
            if (run > 1 || pixels[k] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(pixels[k]);
            k += run;
        }
    }
    return out;
}

// Declared ahead because Header() calls it before its definition.
Palette TestPalette();

// A valid header of a 320x200 picture, nothing after it.
Bytes Header() {
    Bytes file = PcxFile({}, TestPalette());
    // Cuts off the marker and the palette that PcxFile appended, so that tests can grow the file
    // to a size of their own choosing.
    file.resize(PcxHeaderBytes);
    return file;
}

Palette TestPalette() {
    Palette p;
    // Steps of 7 modulo 256 make neighbouring bytes differ (3, 10, 17, ...), and they still differ
    // after the shift by two, so a palette read one byte off would not compare equal.
    for (size_t k = 0; k < p.size(); ++k) p[k] = static_cast<uint8_t>(k * 7 + 3);
    return p;
}

Palette Shifted(const Palette& p) {
    Palette dac;
    // The expected DAC contents are worked out here without PcxPaletteToDac, so that the loader is
    // not compared with itself.
    for (size_t k = 0; k < p.size(); ++k) dac[k] = static_cast<uint8_t>(p[k] >> 2);
    return dac;
}

// A 320x200 picture with long runs, short runs and values above C0h.
Bytes TestPicture() {
    Bytes pixels(PictureBytes);
    for (uint32_t k = 0; k < PictureBytes; ++k) {
        const uint32_t x = k % 320, y = k / 320;
        pixels[k] = static_cast<uint8_t>(x < 100 ? y : (x * 3 + y * 5) % 256);
    }
    return pixels;
}

// --- DecodePcx: the run-length rule -------------------------------------------

TEST(PcxDecode, A320By200PictureGivesExactly64000BytesAndNothingAfter) {
    const Bytes pixels = TestPicture();
    Bytes encoded = Encode(pixels, 320);
    encoded.insert(encoded.end(), {0xC5, 0x77, 0x11, 0x22});  // data beyond line 200
    // The target is 100 bytes longer than the picture, so only the line count can stop the decoder
    // here, not the end of the buffer.
    Bytes out(PictureBytes + 100, 0xEE);
    EXPECT_EQ(DecodePcx(encoded, 200, 320, out), PictureBytes);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), out.begin()));
    for (size_t k = PictureBytes; k < out.size(); ++k) ASSERT_EQ(out[k], 0xEE) << k;
}

TEST(PcxDecode, RunLengthRules) {
    struct Case {
        const char* name;
        Bytes encoded;
        uint16_t lines, bytesPerLine;
        Bytes expected;
    };
    Bytes literals;
    // The 192 values 00h to BFh, which is why the first case below has a line length of C0h.
    for (int v = 0; v < 0xC0; ++v) literals.push_back(static_cast<uint8_t>(v));
    // Each row gives the encoded bytes, the lines, the bytes per line and the expected output. In
    // the row with the overlong run, C4h 1 writes four pixels into a line of 3; the second line
    // then still takes a full three bytes, 2, 3 and 4, so seven are written in total.
    const Case cases[] = {
        {"literal bytes 00h..BFh stand for themselves", literals, 1, 0xC0, literals},
        {"C1h v is one pixel of v, also above BFh",
         {0xC1, 0xC0, 0xC1, 0xFF, 0xC1, 0x05},
         1,
         3,
         {0xC0, 0xFF, 0x05}},
        {"a run repeats its value", {0xC5, 0x07, 0x01}, 1, 6, {7, 7, 7, 7, 7, 1}},
        {"the longest run is 63", {0xFF, 0x09}, 1, 63, Bytes(63, 9)},
        {"C0h v writes nothing and still takes v", {0xC0, 0x33, 0x44, 0x55}, 1, 2, {0x44, 0x55}},
        {"a run past its line is written whole; the next line starts right after it",
         {0xC4, 1, 2, 3, 4},
         2,
         3,
         {1, 1, 1, 1, 2, 3, 4}},
        {"lines run on without realignment", {5, 6, 7, 8}, 2, 2, {5, 6, 7, 8}},
        {"data that ends early ends the decoding", {1, 2}, 2, 4, {1, 2}},
        {"a run byte without its value ends the decoding", {1, 0xC3}, 1, 4, {1}},
        {"no lines, nothing written", {1, 2, 3}, 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 bytes exceed the longest expected output of 192, so out[written] below is always a
        // valid index.
        Bytes out(300, 0xEE);
        const uint32_t written = DecodePcx(c.encoded, c.lines, c.bytesPerLine, out);
        ASSERT_EQ(written, c.expected.size());
        EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin()));
        // The byte right behind the reported count must be untouched, which catches a decoder that
        // writes more than it returns.
        EXPECT_EQ(out[written], 0xEE);
    }
}

TEST(PcxDecode, NeverWritesPastTheTarget) {
    // 201 lines, or lines longer than 320, or a run at the very end.
    const Bytes pixels(321 * 201, 0x42);
    // All three inputs hold more than 64000 pixels: 201 * 320 = 64320, 200 * 321 = 64200, and 1100
    // runs of 63 = 69300. In the last, 1015 runs fill 63945 bytes, so the next one has to be cut
    // after 55 of its 63 pixels.
    struct Case {
        const char* name;
        Bytes encoded;
        uint16_t lines, bytesPerLine;
    } cases[] = {
        {"201 lines", Encode(pixels, 320), 201, 320},
        {"lines of 321", Encode(pixels, 321), 200, 321},
        {"a run over the end", Bytes(2 * 1100, 0xFF), 1, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The span passed on ends at PictureBytes, but the vector goes on for 64 bytes. A run
        // written whole at the end would overshoot by at most 62, so it would land in these bytes
        // and be seen.
        Bytes out(PictureBytes + 64, 0xEE);
        EXPECT_EQ(DecodePcx(c.encoded, c.lines, c.bytesPerLine,
                            std::span<uint8_t>(out).first(PictureBytes)),
                  PictureBytes);
        for (size_t k = PictureBytes; k < out.size(); ++k) ASSERT_EQ(out[k], 0xEE);
    }
}

// --- Header and palette ---------------------------------------------------------

TEST(PcxHeaderRules, OnlyWholeVersion5RunLengthHeadersAreTaken) {
    const Bytes good = PcxFile({}, TestPalette());
    const auto parsed = ReadPcxHeader(good);
    // An ASSERT, because the next lines dereference the result.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->lines, 200);
    EXPECT_EQ(parsed->bytesPerLine, 320);

    // Each copy differs from the good file in one byte, so a refusal can only come from that byte.
    Bytes version3 = good, encoding0 = good;
    version3[1] = 3;
    encoding0[2] = 0;
    EXPECT_FALSE(ReadPcxHeader(version3));
    EXPECT_FALSE(ReadPcxHeader(encoding0));
    // One byte less than the 128-byte header.
    EXPECT_FALSE(ReadPcxHeader(std::span<const uint8_t>(good).first(127)));
}

TEST(PcxHeaderRules, LinesAreYmaxLessYminPlusOneInSixteenBits) {
    // The last two rows pin the wrap-around: 5 - 6 + 1 is 0 lines, and 5 - 7 + 1 is -1, which is
    // 65535 in sixteen bits.
    struct Case {
        uint16_t ymin, ymax, lines;
    } cases[] = {{0, 199, 200}, {10, 209, 200}, {5, 5, 1}, {6, 5, 0}, {7, 5, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ymin) + ".." + std::to_string(c.ymax));
        Layout layout;
        layout.ymin = c.ymin;
        layout.ymax = c.ymax;
        EXPECT_EQ(ReadPcxHeader(PcxFile({}, TestPalette(), layout))->lines, c.lines);
    }
}

TEST(PcxPalette, EveryByteIsShiftedRightByTwo) {
    Palette file{}, dac{};
    for (int v = 0; v < 256; ++v) file[v] = static_cast<uint8_t>(v);
    PcxPaletteToDac(file, dac);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(dac[v], v >> 2) << v;
    // The shift drops the two low bits, so 0 to 3 all become 0, 4 becomes 1, and 255 becomes 63,
    // the largest value.
    EXPECT_EQ(dac[255], 63);
    EXPECT_EQ(dac[3], 0);
    EXPECT_EQ(dac[4], 1);
}

TEST(PcxBytes, RefusedFilesLeavePaletteAndPictureAlone) {
    const Bytes good = PcxFile(Encode(TestPicture(), 320), TestPalette());
    Bytes version3 = good, encoding0 = good, marker = good;
    version3[1] = 3;
    encoding0[2] = 0;
    // The marker's place, just before the 768 palette bytes.
    marker[good.size() - 769] = 13;
    Bytes overlong = good;
    // With one more byte, the place 769 bytes from the end holds the first palette byte, 3,
    // instead of the marker.
    overlong.push_back(0);  // the palette is taken from the very end of the file
    // Cutting 1000 bytes removes the palette, the marker and 231 bytes of data, so the marker is
    // looked for inside the encoded picture.
    Bytes truncated(good.begin(), good.end() - 1000);
    const std::pair<const char*, Bytes> cases[] = {
        {"version 3", version3},
        {"encoding 0", encoding0},
        {"marker 13", marker},
        {"a byte after the palette", overlong},
        {"the end cut off", truncated},
        {"a short header", Bytes(good.begin(), good.begin() + 100)}};
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        Palette dac;
        // 99h and EEh are fill patterns that make a partial write to the palette or the picture
        // visible.
        dac.fill(0x99);
        Bytes out(PictureBytes, 0xEE);
        EXPECT_EQ(LoadPcxBytes(file, dac, out).status, PcxLoad::Unsuitable);
        EXPECT_EQ(dac, [] {
            Palette p;
            p.fill(0x99);
            return p;
        }());
        EXPECT_EQ(out, Bytes(PictureBytes, 0xEE));
    }
}

TEST(PcxBytes, FilesTooShortForTheirMarkerOrDataAreShortReads) {
    const Bytes header = Header();
    Bytes noRoom = header;  // 128 bytes: the marker would be before the start
    // 700 bytes are fewer than the 769 that marker and palette need. The header itself is
    // acceptable, so the answer is ShortData and not Unsuitable; LoadPcx treats the two
    // differently, stopping the program for the first and returning quietly for the second.
    noRoom.resize(700, 0);
    Palette dac{};
    Bytes out(PictureBytes);
    EXPECT_EQ(LoadPcxBytes(noRoom, dac, out).status, PcxLoad::ShortData);

    // Marker and palette overlap the header: the data would end before it begins.
    Bytes overlap = header;
    overlap.resize(800, 0);
    // 800 - 769 = 31, so the marker sits inside the 128-byte header and the data length would be
    // 31 - 128, below zero.
    overlap[800 - 769] = PcxPaletteMarker;
    EXPECT_EQ(LoadPcxBytes(overlap, dac, out).status, PcxLoad::ShortData);
}

// --- LoadPcx on the emulated PC ------------------------------------------------------

class PcxLoader : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // directories.
        dir_ = fs::temp_directory_path() /
               ("zelkaroo-pcx-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        ConsoleMirrorTo(&console_, false);
    }
    void TearDown() override {
        // Some tests never start a machine, and others leave one running, so this asks first.
        if (MachineRunning()) MachineStop();
        // The mirror points at console_, which dies with the fixture, so it has to be detached
        // here.
        ConsoleMirrorTo(nullptr, false);
        fs::remove_all(dir_);
    }

    MachineOptions Options(uint32_t memKiB = 512) const {
        MachineOptions options;
        options.frameCostMs = 0;
        // LoadPcx finds its files by bare name because the data directory is the test's own.
        options.dataDir = dir_.string();
        options.memKiB = memKiB;
        return options;
    }

    // A machine with a target buffer full of EEh and a DAC full of 21h.
    void Start(uint32_t memKiB = 512) {
        // The order matters: the heap block and the DAC belong to the running machine, so they can
        // be set up only after it has started.
        MachineStart(Options(memKiB), nullptr);
        InitGraphics();
        target_ = HeapAllocate(PictureBytes);
        std::fill_n(BufferBytes(target_), PictureBytes, 0xEE);
        for (int e = 0; e < 256; ++e) SetDacEntry(static_cast<uint8_t>(e), 0x21, 0x21, 0x21);
    }

    void Write(const std::string& name, const Bytes& bytes) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a loader opens it. An existing file of that name is replaced.
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    static Palette Dac() {
        Palette p;
        std::copy_n(DacTable(), p.size(), p.begin());
        return p;
    }
    static Palette UntouchedDac() {
        Palette p;
        p.fill(0x21);
        return p;
    }
    Bytes Target() const {
        return Bytes(BufferBytes(target_), BufferBytes(target_) + PictureBytes);
    }

    fs::path dir_;
    std::string console_;
    // Valid only after Start(); tests that go through RunProgram use DrawBuffer instead.
    BufferSegment target_ = 0;
};

TEST_F(PcxLoader, SetsTheDacAndDecodesIntoTheTargetAndGivesTheHeapBlockBack) {
    const Bytes pixels = TestPicture();
    Write("zelkaroo.002", PcxFile(Encode(pixels, 320), TestPalette()));
    Start();
    // Measured after Start() has allocated the target, so an equal figure afterwards means that
    // LoadPcx has returned its own block.
    const uint32_t freeBefore = DosFreeMemory();
    LoadPcx("zelkaroo.002", target_);
    EXPECT_EQ(Dac(), Shifted(TestPalette()));
    EXPECT_EQ(Target(), pixels);
    EXPECT_EQ(DosFreeMemory(), freeBefore);
}

TEST_F(PcxLoader, EncodedDataLongerThan65535BytesIsReadWhole) {
    // Every pixel C0h or above needs two bytes: 128000 bytes of data.
    Bytes pixels(PictureBytes);
    // Values run from C0h to FCh and neighbours always differ, so no runs form and each pixel
    // costs a count byte and a value.
    for (uint32_t k = 0; k < PictureBytes; ++k) pixels[k] = static_cast<uint8_t>(0xC0 + k % 61);
    const Bytes encoded = Encode(pixels, 320);
    // Guards the premise of the test: a change to Encode or to the pixels could otherwise bring
    // the data below 65536 bytes unnoticed.
    ASSERT_EQ(encoded.size(), 128000u);
    Write("zelkaroo.002", PcxFile(encoded, TestPalette()));
    Start();
    LoadPcx("zelkaroo.002", target_);
    EXPECT_EQ(Target(), pixels);
}

TEST_F(PcxLoader, RefusedFilesChangeNothingAndAreClosed) {
    Bytes version3 = PcxFile(Encode(TestPicture(), 320), TestPalette());
    // These copies must be taken before version3 is altered below, or they would be refused for
    // their version.
    Bytes encoding0 = version3, marker = version3;
    version3[1] = 3;
    encoding0[2] = 0;
    marker[marker.size() - 769] = 0;
    const std::pair<const char*, Bytes> cases[] = {
        {"version 3", version3},
        {"encoding 0", encoding0},
        {"no palette marker", marker},
        {"a 100-byte file", Bytes(version3.begin(), version3.begin() + 100)}};
    // One machine serves all cases, so handles or heap blocks kept by one load would add up over
    // the 80 calls.
    Start();
    const uint32_t freeBefore = DosFreeMemory();
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        Write("zelkaroo.002", file);
        // More calls than DOS has file handles: each one must close its file.
        for (int k = 0; k < 20; ++k) LoadPcx("zelkaroo.002", target_);
        EXPECT_EQ(Dac(), UntouchedDac());
        EXPECT_EQ(Target(), Bytes(PictureBytes, 0xEE));
        EXPECT_EQ(DosFreeMemory(), freeBefore);
    }
    // A return of 0 is success: after all those loads a handle is still to be had.
    DosHandle handle = 0;
    EXPECT_EQ(DosOpen("zelkaroo.002", DosAccess::Read, handle), 0);
}

TEST_F(PcxLoader, DoesNothingWithLessThan65000BytesOfFreeHeapEvenForAGoodFile) {
    const Bytes pixels = TestPicture();
    Write("zelkaroo.002", PcxFile(Encode(pixels, 320), TestPalette()));
    Start();
    // The heap in paragraphs: 65008 bytes free is enough, 64992 is not.
    HeapAllocate(DosFreeMemory() - 65008);
    // Takes one more paragraph, 65008 - 16 = 64992. As 65000 is not a multiple of 16, these are
    // the nearest heap sizes on either side of the limit.
    const uint16_t last = HeapAllocate(16);
    ASSERT_EQ(DosFreeMemory(), 64992u);
    LoadPcx("zelkaroo.002", target_);
    EXPECT_EQ(Dac(), UntouchedDac());
    EXPECT_EQ(Target(), Bytes(PictureBytes, 0xEE));

    // Giving the paragraph back lets the same file load on the same machine, so free memory is the
    // only thing that differs between the two attempts.
    DosFree(last);
    ASSERT_EQ(DosFreeMemory(), 65008u);
    LoadPcx("zelkaroo.002", target_);
    EXPECT_EQ(Dac(), Shifted(TestPalette()));
    EXPECT_EQ(Target(), pixels);
}

TEST_F(PcxLoader, DataThatEndsEarlyFillsOnlyThePictureItHolds) {
    const Bytes pixels = TestPicture();
    const Bytes half(pixels.begin(), pixels.begin() + 320 * 100);
    // The header still announces 200 lines while the data holds only 100, or 32000 pixels.
    Write("zelkaroo.002", PcxFile(Encode(half, 320), TestPalette()));
    Start();
    LoadPcx("zelkaroo.002", target_);
    const Bytes got = Target();
    EXPECT_TRUE(std::equal(half.begin(), half.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(half.size()), got.end(),
                            [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(PcxLoader, WritingToTheScreenIsAnnounced) {
    Write("zelkaroo.002", PcxFile(Encode(TestPicture(), 320), TestPalette()));
    Start();
    SetGraphicsMode();
    // Taken after the mode switch, so that a change caused by the switch is not credited to the
    // load.
    const uint64_t before = DisplayGeneration();
    LoadPcx("zelkaroo.002", VgaScreen);
    EXPECT_GT(DisplayGeneration(), before);
    EXPECT_EQ(Bytes(BufferBytes(VgaScreen), BufferBytes(VgaScreen) + PictureBytes), TestPicture());
}

TEST_F(PcxLoader, TheShippedTitlePictureLoads) {
    std::ifstream in(ZELKAROO_SOURCE_DIR "/data/zelkaroo.002", std::ios::binary);
    ASSERT_TRUE(in) << "data/zelkaroo.002 is missing";
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Palette dac{};
    Bytes out(PictureBytes);
    // Uses the byte-level loader, so no machine is needed and the file is read straight from the
    // source tree.
    const PcxLoadResult result = LoadPcxBytes(file, dac, out);
    EXPECT_EQ(result.status, PcxLoad::Loaded);
    EXPECT_EQ(result.written, PictureBytes);
    EXPECT_EQ(ReadPcxHeader(file)->lines, 200);
    EXPECT_EQ(ReadPcxHeader(file)->bytesPerLine, 320);
    EXPECT_EQ(fs::file_size(ZELKAROO_SOURCE_DIR "/data/zelkaroo.003"), 4096u);
}

// --- Fatal file errors: the run-time error report and its exit code -------------------

std::string FatalFile;
// Filled by an exit procedure, since the DAC has to be read while the program is still ending.
Palette DacAtExit;
void CaptureDacAtExit() {
    std::copy_n(DacTable(), DacAtExit.size(), DacAtExit.begin());
}
// The program run by RunProgram. It takes no arguments, so the file name comes through FatalFile,
// which must be set before the run.
void LoadIntoDrawBuffer() {
    InitGraphics();
    DrawBuffer = 0;
    AllocDrawBuffer();
    for (int e = 0; e < 256; ++e) SetDacEntry(static_cast<uint8_t>(e), 0x21, 0x21, 0x21);
    // Registered before LoadPcx, which does not return when it meets a fatal error.
    AddExitProcedure(CaptureDacAtExit);
    LoadPcx(FatalFile, DrawBuffer);
}

TEST_F(PcxLoader, FailingFileOperationsStopTheProgramWithTheirErrorNumber) {
    const Bytes header = Header();
    Bytes noMarker = header;  // too short to hold a marker and a palette
    noMarker.resize(600, 0);
    Bytes noData = header;  // marker and palette reach into the header
    noData.resize(850, 0);
    // 850 - 769 = 81, which is inside the header, so there is no room for data between byte 128
    // and the marker.
    noData[850 - 769] = PcxPaletteMarker;
    Write("nomarker.pcx", noMarker);
    Write("nodata.pcx", noData);
    struct Case {
        const char* name;
        const char* file;
        int code;
    } cases[] = {{"a missing file", "missing.pcx", 2},
                 {"no room for the marker", "nomarker.pcx", 100},
                 {"no room for the data", "nodata.pcx", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share code 100, so a message left from the first would satisfy the check for
        // the second.
        console_.clear();
        FatalFile = c.file;
        EXPECT_EQ(RunProgram(Options(), nullptr, LoadIntoDrawBuffer), c.code);
        EXPECT_NE(console_.find("Runtime error " + std::to_string(c.code) + " at "),
                  std::string::npos)
            << console_;
    }
}

TEST_F(PcxLoader, PaletteIsSetBeforeTheDataIsTakenFromTheHeap) {
    // 64 KiB of heap passes the guard, but not the 128000-byte data block:
    // the heap's out-of-memory stop comes after the palette went to the DAC.
    Bytes pixels(PictureBytes);
    for (uint32_t k = 0; k < PictureBytes; ++k) pixels[k] = static_cast<uint8_t>(0xC0 + k % 50);
    Write("zelkaroo.002", PcxFile(Encode(pixels, 320), TestPalette()));
    FatalFile = "zelkaroo.002";
    // Cleared so that the comparison below fails if the exit procedure never ran.
    DacAtExit.fill(0);
    // Whatever the size is changed to, it must leave at least 65000 bytes free after the draw
    // buffer is allocated, but fewer than the 128000 that the data needs.
    EXPECT_EQ(RunProgram(Options(64 + 63), nullptr, LoadIntoDrawBuffer), 203);
    EXPECT_EQ(DacAtExit, Shifted(TestPalette()));
}

// --- Pictures written by ImageMagick ----------------------------------------------------

bool HaveImageMagick() {
    // Only the exit status counts; the shell returns something other than 0 when the command is
    // not found.
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

TEST_F(PcxLoader, PicturesWrittenByImageMagickDecodePixelForPixel) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The second member holds the arguments for convert, with the output name appended below. The
    // last entry ends in a second convert, so there the name goes to the end of the pipe.
    const std::pair<const char*, std::string> pictures[] = {
        {"plasma, 256 colours", "-size 320x200 -seed 7 plasma:red-blue -colors 256 -type Palette"},
        {"noise, more than 64 KiB of data",
         "-size 320x200 xc: -seed 5 +noise Random -colors 256 -type Palette"},
        {"a few flat colours",
         "-size 320x200 xc:red -fill blue -draw \"circle 160,100 160,20\" -fill yellow "
         "-draw \"rectangle 10,10 60,190\" -type Palette"},
        {"grey steps",
         "-size 320x200 gradient:black-white -type Palette -colors 256 PNG8:- | convert -"},
    };
    Start();
    int n = 0;
    for (const auto& [name, make] : pictures) {
        SCOPED_TRACE(name);
        const std::string pcx = "im" + std::to_string(n) + ".pcx";
        const std::string rgb = "im" + std::to_string(n++) + ".rgb";
        const std::string cd = "cd '" + dir_.string() + "' && ";
        ASSERT_EQ(std::system((cd + "convert " + make + " " + pcx).c_str()), 0);
        // The reference pixels are read back from the finished PCX file, not from the source
        // picture, so colour reduction on writing cannot cause differences.
        ASSERT_EQ(std::system((cd + "convert " + pcx + " -depth 8 rgb:" + rgb).c_str()), 0);

        std::ifstream in(dir_ / pcx, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // With several planes the decoded bytes would not be palette indices, and the comparison
        // below would mean nothing.
        ASSERT_EQ(file[65], 1) << "ImageMagick wrote more than one plane";
        std::ifstream raw(dir_ / rgb, std::ios::binary);
        const Bytes expected((std::istreambuf_iterator<char>(raw)),
                             std::istreambuf_iterator<char>());
        ASSERT_EQ(expected.size(), 3 * PictureBytes);

        // Wipes the previous picture, so that a load that does nothing cannot pass on old pixels.
        std::fill_n(BufferBytes(target_), PictureBytes, 0xEE);
        LoadPcx(pcx, target_);
        const uint8_t* palette = &file[file.size() - 768];
        const uint8_t* picture = BufferBytes(target_);
        int wrong = 0;
        // Stops after five wrong pixels to keep the failure output short.
        for (uint32_t k = 0; k < PictureBytes && wrong < 5; ++k) {
            for (int c = 0; c < 3; ++c) {
                // Compares colours, not indices: index 10 picks palette bytes 30 to 32. The file's
                // own 8-bit palette is used because the DAC holds only the shifted values.
                if (palette[3 * picture[k] + c] != expected[3 * k + c]) {
                    ADD_FAILURE() << "pixel " << k % 320 << "," << k / 320;
                    ++wrong;
                    // Leaves only the loop over the three colours, so a pixel is reported once.
                    break;
                }
            }
        }
        Palette shifted;
        for (int k = 0; k < 768; ++k) shifted[k] = static_cast<uint8_t>(palette[k] >> 2);
        EXPECT_EQ(Dac(), shifted);
    }
}

}  // namespace
