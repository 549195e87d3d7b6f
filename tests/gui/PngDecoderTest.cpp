// The editor's own PNG decoder: every embedded picture decodes to exactly the
// pixels JUCE's loader gives; damaged or cut files give a clean failure, and
// files of other kinds are left to JUCE's loader. Through the image set, a
// picture that doesn't decode is a null image and a log line.
#include <gtest/gtest.h>

#include "gui/PngDecoder.h"
#include "gui/VLMImageManager.h"
#include "support/ScopedDataHome.h"

#include <QrvAssets.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Outcome = PngDecoder::Outcome;

// Gives an outcome's name for failure messages. The final "?" is reached only by a value outside
// the three enumerators, so a new enumerator shows up as "?" until it is added here.
const char* outcomeName (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::decoded:
            return "decoded";
        case Outcome::otherKind:
            return "otherKind";
        case Outcome::broken:
            return "broken";
    }
    return "?";
}

// Fails with the first row (in bytes of the image's layout) where they differ.
void expectSamePixels (const juce::Image& ours, const juce::Image& juces, const std::string& what)
{
    // ASSERT stops at the first failed precondition, so the format, size and pixel checks below
    // only run on two valid images.
    ASSERT_TRUE (juces.isValid()) << what;
    ASSERT_TRUE (ours.isValid()) << what;
    ASSERT_EQ (ours.getFormat(), juces.getFormat()) << what;
    ASSERT_EQ (ours.getBounds(), juces.getBounds()) << what;
    // Both sides read the "originalImageHadAlpha" property with "missing" as the default, so an
    // image that has it set and one that lacks it also differ here.
    EXPECT_EQ (ours.getProperties()->getWithDefault ("originalImageHadAlpha", "missing"),
               juces.getProperties()->getWithDefault ("originalImageHadAlpha", "missing"))
        << what;

    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (juces, juce::Image::BitmapData::readOnly);
    ASSERT_EQ (a.pixelStride, b.pixelStride) << what;
    // Only a width's worth of bytes in each line is compared, and anything a line holds past its
    // last pixel is left out, so the two images may pad their lines differently. For example, 7
    // pixels at a stride of 4 compare 28 bytes per line.
    const auto rowBytes = (size_t) (a.pixelStride * ours.getWidth());
    for (int y = 0; y < ours.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), rowBytes), 0) << what << ", row " << y;
}

//==============================================================================
// Every embedded PNG file, by its original file name.
struct EmbeddedFile
{
    // The name used for the test's name and for failure messages.
    std::string fileName;
    // The key to pass to QrvAssets::getNamedResource.
    const char* resourceName;
};

std::vector<EmbeddedFile> embeddedPngFiles()
{
    std::vector<EmbeddedFile> files;
    // Walks the generated resource table by index, reading originalFilenames and namedResourceList
    // at the same index as parallel arrays.
    for (int i = 0; i < QrvAssets::namedResourceListSize; ++i)
    {
        const std::string fileName = QrvAssets::originalFilenames[i];
        // Keeps only names longer than four characters that end in ".png" exactly as written:
        // "a.png" is kept, while ".png" and "A.PNG" are not.
        if (fileName.size() > 4 && fileName.compare (fileName.size() - 4, 4, ".png") == 0)
            files.push_back ({ fileName, QrvAssets::namedResourceList[i] });
    }
    return files;
}

// An empty fixture, needed only so TEST_P can take an EmbeddedFile parameter.
class EveryEmbeddedPicture : public ::testing::TestWithParam<EmbeddedFile>
{
};

TEST (PngDecoder, IsInThisBuildWithTheEmbeddedPictures)
{
    // The count is checked before the skip below, so it also holds in builds without libdeflate: 2
    // + 42 + 4 + 1 + 1 = 50 files.
    EXPECT_EQ (embeddedPngFiles().size(), 2u + 21u * 2u + 2u * 2u + 1u + 1u)
        << "lamps, faces, thumbnails, backgrounds with their dual-mono lower copies, strip, logo";
    if (! PngDecoder::isAvailable())
        GTEST_SKIP() << "built without libdeflate: JUCE's loader decodes every picture";
}

TEST_P (EveryEmbeddedPicture, DecodesToThePixelsOfJucesLoader)
{
    if (! PngDecoder::isAvailable())
        GTEST_SKIP() << "built without libdeflate";

    int size = 0;
    // getNamedResource sets size through the reference; a null pointer stops this case before
    // anything is decoded.
    const auto* data = QrvAssets::getNamedResource (GetParam().resourceName, size);
    ASSERT_NE (data, nullptr);
    // Our decoder reads the resource bytes where they lie; when the outcome is not decoded, its
    // problem text is printed.
    const auto ours = PngDecoder::decode (data, (size_t) size);
    ASSERT_EQ (ours.outcome, Outcome::decoded) << ours.problem;
    // JUCE's loader decodes the same bytes a second time, and its image is the reference.
    expectSamePixels (ours.image, juce::ImageFileFormat::loadFrom (data, (size_t) size), GetParam().fileName);
}

// Makes one test per embedded PNG file, named after that file.
INSTANTIATE_TEST_SUITE_P (PngDecoder, EveryEmbeddedPicture, ::testing::ValuesIn (embeddedPngFiles()),
                          [] (const auto& test) {
                              // gtest accepts only letters, digits and underscores in parameter
                              // names, so every other character becomes '_': "a-b.png" becomes
                              // "a_b_png". Two file names that differ only in such characters
                              // would get the same test name, and gtest refuses duplicates.
                              auto name = test.param.fileName;
                              for (auto& c : name)
                                  if (! std::isalnum ((unsigned char) c))
                                      c = '_';
                              return name;
                          });

//==============================================================================
// Files made here, chunk by chunk, with correct checksums unless a case
// damages them.
std::uint32_t crc32 (const std::uint8_t* data, size_t length, std::uint32_t crc = 0)
{
    // A bitwise CRC-32 as PNG chunks carry it. The register is inverted on the way in and on the
    // way out, and each byte is shifted through eight times. Passing an earlier result as `crc`
    // continues that checksum over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian (Bytes& bytes, std::uint32_t value)
{
    // Writes the most significant byte first, as PNG stores lengths, sizes and checksums: 13
    // becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((std::uint8_t) (value >> shift));
}

// One chunk before framing: a four-letter type and its data. The length and CRC are added by
// pngFile.
struct ChunkSpec
{
    std::string type;
    Bytes data;
};

Bytes pngFile (const std::vector<ChunkSpec>& chunks)
{
    // The eight-byte PNG signature comes first. Each chunk then follows as its length, type, data
    // and a CRC that covers the type and data but not the length.
    Bytes file { 137, 'P', 'N', 'G', '\r', '\n', 26, '\n' };
    for (const auto& chunk : chunks)
    {
        appendBigEndian (file, (std::uint32_t) chunk.data.size());
        // Type and data are joined in one buffer, so the checksum covers exactly those bytes.
        Bytes typeAndData (chunk.type.begin(), chunk.type.end());
        typeAndData.insert (typeAndData.end(), chunk.data.begin(), chunk.data.end());
        file.insert (file.end(), typeAndData.begin(), typeAndData.end());
        appendBigEndian (file, crc32 (typeAndData.data(), typeAndData.size()));
    }
    return file;
}

ChunkSpec header (std::uint32_t width, std::uint32_t height, int bitDepth = 8, int colourType = 6, int interlace = 0)
{
    // Builds IHDR's 13 bytes: width, height, bit depth, colour type, compression method 0, filter
    // method 0 and the interlace flag. The defaults give 8-bit RGBA (colour type 6) without
    // interlacing.
    Bytes data;
    appendBigEndian (data, width);
    appendBigEndian (data, height);
    data.insert (data.end(), { (std::uint8_t) bitDepth, (std::uint8_t) colourType, 0, 0, (std::uint8_t) interlace });
    return { "IHDR", data };
}

// A zlib stream of stored (uncompressed) blocks.
Bytes zlibStored (const Bytes& raw, bool rightChecksum = true)
{
    // A two-byte zlib header, followed by stored blocks of at most 65535 bytes each.
    Bytes stream { 0x78, 0x01 };
    size_t offset = 0;
    // A do-while, so an empty input still gets one final block of length zero.
    do
    {
        const auto length = std::min<size_t> (65535, raw.size() - offset);
        // Only the block that reaches the end of the input is marked last: 70000 bytes give a
        // block of 65535 and a last one of 4465.
        const bool last = offset + length == raw.size();
        // Each block begins with a byte whose low bit marks the last block. LEN follows in
        // little-endian order, then NLEN, its ones' complement: 300 bytes give 0x2c, 0x01, 0xd3,
        // 0xfe.
        stream.push_back (last ? 1 : 0);
        stream.insert (stream.end(), { (std::uint8_t) length, (std::uint8_t) (length >> 8),
                                       (std::uint8_t) ~length, (std::uint8_t) (~length >> 8) });
        stream.insert (stream.end(), raw.begin() + (long) offset, raw.begin() + (long) (offset + length));
        offset += length;
    } while (offset < raw.size());

    // Adler-32 is computed over the uncompressed bytes and stored big-endian after the last block.
    std::uint32_t a = 1, b = 0;
    for (auto byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // For a wrong checksum only the lowest bit of the Adler-32 is flipped, so the deflate data
    // itself stays intact and inflates.
    appendBigEndian (stream, ((b << 16) | a) ^ (rightChecksum ? 0u : 1u));
    return stream;
}

// Rows of RGBA pixels, each row led by its filter type.
Bytes rgbaRows (int width, int height, const std::vector<std::uint8_t>& filterTypes)
{
    Bytes raw;
    for (int y = 0; y < height; ++y)
    {
        // Filter types are used in turn and repeat: { 0, 5 } gives rows with filters 0, 5, 0, 5,
        // 0.
        raw.push_back (filterTypes[(size_t) y % filterTypes.size()]);
        for (int x = 0; x < width * 4; ++x)
            raw.push_back ((std::uint8_t) (37 * y + 11 * x + (x % 4 == 3 ? 200 : 0)));
    }
    return raw;
}

// Rows of any kind of pixel, `bytesPerRow` bytes after each filter type.
Bytes rows (size_t bytesPerRow, int count, std::uint8_t filterType = 0)
{
    Bytes raw;
    for (int y = 0; y < count; ++y)
    {
        // Every row carries the same filter type. The row bytes are 23y + 5x, wrapped at 256.
        raw.push_back (filterType);
        for (size_t x = 0; x < bytesPerRow; ++x)
            raw.push_back ((std::uint8_t) (23 * (size_t) y + 5 * x));
    }
    return raw;
}

// The seven passes of an interlaced picture, 8-bit RGBA, one after another.
Bytes interlacedRgbaRows (int width, int height)
{
    // Each pass is { first column, first row, column step, row step }, which is how the counts
    // below read it.
    const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                               { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    Bytes raw;
    for (const auto& pass : passes)
    {
        // Counts the pixels a pass covers across and down, rounding up; a pass that starts past an
        // edge adds no rows at all. For 7 x 5 the first pass is 1 x 1, and the last (start row 1,
        // step 2) is 7 x 2.
        const int across = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const int down = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        if (across > 0 && down > 0)
        {
            // Each pass is its own run of rows with filter type 0: a filter byte, then 4 bytes per
            // pixel.
            const auto passRows = rows ((size_t) across * 4, down);
            raw.insert (raw.end(), passRows.begin(), passRows.end());
        }
    }
    return raw;
}

// IEND has no data, so it takes 12 bytes in a file: its length, type and CRC.
const ChunkSpec end { "IEND", {} };

// Makes one IDAT chunk that holds the whole zlib stream, optionally with a wrong Adler-32.
ChunkSpec pixels (const Bytes& raw, bool rightChecksum = true)
{
    return { "IDAT", zlibStored (raw, rightChecksum) };
}

// Sound files of kinds this decoder leaves to JUCE's loader, 7 x 5 pixels.
Bytes greyFile()
{
    // Colour type 0 with 8 bits: one byte per pixel, so 7 bytes per row.
    return pngFile ({ header (7, 5, 8, 0), pixels (rows (7, 5)), end });
}

Bytes sixteenBitFile()
{
    // 16-bit RGBA: 4 channels of 2 bytes each, so 7 x 8 = 56 bytes per row.
    return pngFile ({ header (7, 5, 16, 6), pixels (rows (7 * 8, 5)), end });
}

Bytes paletteFile()
{
    // Colour type 3 with a PLTE of 768 bytes, i.e. 256 entries of three bytes; each pixel is a
    // one-byte index.
    return pngFile ({ header (7, 5, 8, 3), { "PLTE", Bytes (3 * 256, 0x80) }, pixels (rows (7, 5)), end });
}

Bytes interlacedFile()
{
    // The interlace byte is 1, and the data is the seven passes one after another.
    return pngFile ({ header (7, 5, 8, 6, 1), pixels (interlacedRgbaRows (7, 5)), end });
}

Bytes transparentColourFile()
{
    // RGB (colour type 2) with a tRNS chunk of three 16-bit samples, one per channel; each pixel
    // takes 3 bytes.
    return pngFile ({ header (7, 5, 8, 2), { "tRNS", { 0, 1, 0, 2, 0, 3 } }, pixels (rows (7 * 3, 5)), end });
}

// 7 x 5 RGBA rows using every filter type.
Bytes goodSmallFile()
{
    // Five rows with filters 0 to 4, so each filter type is used once. The layout is: signature at
    // bytes 0 to 7, IHDR at 8 to 32, IDAT from 33 (its data from 41, the row bytes from 48), and
    // IEND in the last 12 of the 213 bytes. So cuts at 8, 20, 33 and 60 fall after the signature,
    // inside the header, after the header and inside the rows.
    return pngFile ({ header (7, 5), { "IDAT", zlibStored (rgbaRows (7, 5, { 0, 1, 2, 3, 4 })) }, end });
}

Bytes cutTo (Bytes file, size_t size)
{
    // Keeps the first `size` bytes of the file.
    file.resize (size);
    return file;
}

Bytes flipped (Bytes file, size_t at)
{
    // XOR with 0x5a changes four bits of one byte, which the CRC of the chunk holding that byte
    // always detects. At 17 the byte is in IHDR's width; at 60 it is among the row bytes.
    file[at] ^= 0x5a;
    return file;
}

Bytes embedded (const char* resourceName)
{
    int size = 0;
    // Copies the resource's bytes, so each case can cut or damage its own copy.
    const auto* data = QrvAssets::getNamedResource (resourceName, size);
    return Bytes (data, data + size);
}

struct FileCase
{
    const char* name;
    std::function<Bytes()> file;
    Outcome expected;
    // Only found by inflating the pixel data: a build without libdeflate
    // leaves such files to JUCE's loader.
    bool foundInPixels = false;

    // Gives the outcome this build must report for the case.
    Outcome expectedInThisBuild() const
    {
        // With libdeflate, every case keeps its expected outcome. Without it, files that would
        // decode and faults found only by inflating come back as otherKind, while faults in the
        // chunk structure stay broken.
        if (PngDecoder::isAvailable())
            return expected;
        return expected == Outcome::decoded || foundInPixels ? Outcome::otherKind : expected;
    }
};

// gtest prints a parameter through a PrintTo found beside its type, and printing the case's name
// keeps failure messages readable.
void PrintTo (const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

// An empty fixture, needed so TEST_P can take a FileCase parameter.
class MadeFiles : public ::testing::TestWithParam<FileCase>
{
};

TEST_P (MadeFiles, GiveTheirOutcomeAndNeverAnImageWhenNotDecoded)
{
    const auto& c = GetParam();
    const auto file = c.file();
    const auto result = PngDecoder::decode (file.data(), file.size());
    EXPECT_EQ (result.outcome, c.expectedInThisBuild()) << outcomeName (result.outcome) << ": " << result.problem;
    // The result has an image exactly when it is decoded, whatever the file.
    EXPECT_EQ (result.image.isValid(), result.outcome == Outcome::decoded);
    // It has a problem text exactly when it is broken: otherKind, like decoded, leaves the text
    // empty.
    EXPECT_EQ (result.problem.isNotEmpty(), result.outcome == Outcome::broken);
}

INSTANTIATE_TEST_SUITE_P (PngDecoder, MadeFiles,
    ::testing::Values (
        FileCase { "a small file with every filter type", [] { return goodSmallFile(); }, Outcome::decoded },
        FileCase { "the pixel data in many chunks",
                   [] {
                       // The 145 bytes of rows, all with filter 4, give a stream of 156 bytes.
                       const auto stream = zlibStored (rgbaRows (7, 5, { 4 }));
                       std::vector<ChunkSpec> chunks { header (7, 5) };
                       // Cuts the stream into IDAT chunks of 9 bytes each, the last holding
                       // whatever is left: 17 full chunks and one of 3.
                       for (size_t i = 0; i < stream.size(); i += 9)
                           chunks.push_back ({ "IDAT", Bytes (stream.begin() + (long) i,
                                                              stream.begin() + (long) std::min (i + 9, stream.size())) });
                       chunks.push_back (end);
                       return pngFile (chunks);
                   },
                   Outcome::decoded },
        FileCase { "an ancillary chunk of any name is skipped",
                   [] { return pngFile ({ header (7, 5), { "zzZz", { 1, 2, 3 } },
                                          { "IDAT", zlibStored (rgbaRows (7, 5, { 1 })) }, end }); },
                   Outcome::decoded },
        // Cut or damaged files of our kind.
        FileCase { "only the signature", [] { return cutTo (goodSmallFile(), 8); }, Outcome::broken },
        FileCase { "ends inside the header", [] { return cutTo (goodSmallFile(), 20); }, Outcome::broken },
        FileCase { "ends after the header", [] { return cutTo (goodSmallFile(), 33); }, Outcome::broken },
        FileCase { "ends inside the pixel data", [] { return cutTo (goodSmallFile(), 60); }, Outcome::broken },
        FileCase { "ends before the last chunk", [] { return cutTo (goodSmallFile(), goodSmallFile().size() - 12); },
                   Outcome::broken },
        FileCase { "ends inside the last checksum", [] { return cutTo (goodSmallFile(), goodSmallFile().size() - 1); },
                   Outcome::broken },
        FileCase { "the strip cut in half", [] { auto f = embedded ("knob_strip_png"); return cutTo (f, f.size() / 2); },
                   Outcome::broken, true },
        FileCase { "the green background cut before its end",
                   [] { auto f = embedded ("background_green_png"); return cutTo (f, f.size() - 12); }, Outcome::broken },
        FileCase { "a damaged header byte", [] { return flipped (goodSmallFile(), 17); }, Outcome::broken },
        FileCase { "a damaged pixel byte", [] { return flipped (goodSmallFile(), 60); }, Outcome::broken },
        FileCase { "a damaged byte of the lit lamp", [] { auto f = embedded ("switch_lit_png"); return flipped (f, f.size() / 2); },
                   Outcome::broken },
        FileCase { "damaged compressed data with right chunk checksums",
                   [] { auto stream = zlibStored (rgbaRows (7, 5, { 0 })); stream[2] = 0x07; // a reserved block type
                        // Only the deflate data changes, so every chunk CRC is computed over the
                        // damaged stream and stays right; the fault can be found only by
                        // inflating.
                        return pngFile ({ header (7, 5), { "IDAT", stream }, end }); },
                   Outcome::broken, true },
        FileCase { "a wrong checksum over the pixels",
                   [] { return pngFile ({ header (7, 5), { "IDAT", zlibStored (rgbaRows (7, 5, { 0 }), false) }, end }); },
                   Outcome::broken, true },
        FileCase { "an unknown filter type",
                   [] { return pngFile ({ header (7, 5), { "IDAT", zlibStored (rgbaRows (7, 5, { 0, 5 })) }, end }); },
                   Outcome::broken, true },
        FileCase { "fewer rows than the header says",
                   [] { return pngFile ({ header (7, 6), { "IDAT", zlibStored (rgbaRows (7, 5, { 0 })) }, end }); },
                   Outcome::broken, true },
        FileCase { "more rows than the header says",
                   [] { return pngFile ({ header (7, 4), { "IDAT", zlibStored (rgbaRows (7, 5, { 0 })) }, end }); },
                   Outcome::broken, true },
        FileCase { "zero width", [] { return pngFile ({ header (0, 5), { "IDAT", zlibStored ({ 0 }) }, end }); },
                   Outcome::broken },
        FileCase { "a size refused before anything is allocated",
                   [] { return pngFile ({ header (60000, 60000), { "IDAT", zlibStored ({ 0 }) }, end }); },
                   Outcome::broken },
        FileCase { "no pixel data", [] { return pngFile ({ header (7, 5), end }); }, Outcome::broken },
        FileCase { "pixel data split by another chunk",
                   [] {
                       // The two IDAT halves sit on either side of a tEXt chunk. PNG requires IDAT
                       // chunks to be consecutive, even though the joined halves would inflate.
                       const auto stream = zlibStored (rgbaRows (7, 5, { 0 }));
                       const auto half = (long) stream.size() / 2;
                       return pngFile ({ header (7, 5), { "IDAT", Bytes (stream.begin(), stream.begin() + half) },
                                         { "tEXt", { 'a', 0, 'b' } }, { "IDAT", Bytes (stream.begin() + half, stream.end()) },
                                         end });
                   },
                   Outcome::broken },
        FileCase { "an unknown critical chunk",
                   [] { return pngFile ({ header (7, 5), { "QRVX", { 1 } }, { "IDAT", zlibStored (rgbaRows (7, 5, { 0 })) }, end }); },
                   Outcome::broken },
        FileCase { "no header first", [] { return pngFile ({ { "IDAT", zlibStored (rgbaRows (7, 5, { 0 })) }, end }); },
                   Outcome::broken },
        FileCase { "a header with an invalid depth", [] { return pngFile ({ header (7, 5, 4, 2), pixels ({ 0 }), end }); },
                   Outcome::broken },
        FileCase { "a palette picture without its palette", [] { return pngFile ({ header (7, 5, 8, 3), pixels (rows (7, 5)), end }); },
                   Outcome::broken },
        FileCase { "a palette of a wrong length",
                   [] { return pngFile ({ header (7, 5, 8, 3), { "PLTE", { 1, 2 } }, pixels (rows (7, 5)), end }); },
                   Outcome::broken },
        FileCase { "a cut grey file", [] { return cutTo (greyFile(), greyFile().size() - 20); }, Outcome::broken },
        FileCase { "a grey file with a wrong checksum over the pixels",
                   [] { return pngFile ({ header (7, 5, 8, 0), pixels (rows (7, 5), false), end }); }, Outcome::broken, true },
        FileCase { "a grey file with an unknown filter type",
                   [] { return pngFile ({ header (7, 5, 8, 0), pixels (rows (7, 5, 9)), end }); }, Outcome::broken, true },
        FileCase { "an interlaced file short of its last pass",
                   [] { auto raw = interlacedRgbaRows (7, 5); raw.resize (raw.size() - 29);
                        // Each row of the last pass is 7 pixels wide, so it takes 7 x 4 + 1 = 29
                        // bytes, and this drops that pass's final row.
                        return pngFile ({ header (7, 5, 8, 6, 1), pixels (raw), end }); },
                   Outcome::broken, true },
        // Sound files of other kinds, and what is no PNG file: JUCE's loaders decide.
        FileCase { "empty", [] { return Bytes {}; }, Outcome::otherKind },
        FileCase { "not a PNG file", [] { return Bytes { 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0 }; }, Outcome::otherKind },
        FileCase { "16 bits per channel", [] { return sixteenBitFile(); }, Outcome::otherKind },
        FileCase { "grey", [] { return greyFile(); }, Outcome::otherKind },
        FileCase { "a palette", [] { return paletteFile(); }, Outcome::otherKind },
        FileCase { "interlaced", [] { return interlacedFile(); }, Outcome::otherKind },
        FileCase { "RGB with a transparent colour", [] { return transparentColourFile(); }, Outcome::otherKind }));

// Made files of our kinds decode as JUCE's loader decodes them: every filter
// type, and RGB rows of every length modulo four (the image's rows are
// padded to four bytes, the file's are not).
struct PixelCase
{
    // `colourType` is 6 for RGBA; any other value is sized as RGB, three bytes per pixel.
    const char* name;
    int width, colourType;
};

void PrintTo (const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

// An empty fixture for the PixelCase parameter.
class MadePictures : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P (MadePictures, DecodeToThePixelsOfJucesLoader)
{
    // Without libdeflate there is no decoder of our own to compare.
    if (! PngDecoder::isAvailable())
        GTEST_SKIP() << "built without libdeflate";

    const auto& c = GetParam();
    constexpr int height = 11;
    // RGBA rows take 4 bytes per pixel and RGB rows 3. The RGB widths 4, 5, 6, 7 and 1 give 12,
    // 15, 18, 21 and 3 bytes, covering every remainder modulo four.
    const auto bytesPerRow = (size_t) c.width * (c.colourType == 6 ? 4 : 3);
    Bytes raw;
    for (int y = 0; y < height; ++y)
    {
        // Appends one row at a time, with the filter type cycling 0 to 4 down the 11 rows: 0, 1,
        // 2, 3, 4, 0, 1, 2, 3, 4, 0.
        const auto row = rows (bytesPerRow, 1, (std::uint8_t) (y % 5));
        raw.insert (raw.end(), row.begin(), row.end());
        // Rewrites the row just appended, counting x back from its last byte. Each byte is
        // multiplied by y + 3, and every fourth one from the end gets 0x90 added, wrapping at 256.
        // The filter byte before the row is not reached.
        for (size_t x = 1; x <= bytesPerRow; ++x)
            raw[raw.size() - x] = (std::uint8_t) (raw[raw.size() - x] * (y + 3) + (x % 4 == 0 ? 0x90 : 0));
    }
    const auto file = pngFile ({ header ((std::uint32_t) c.width, height, 8, c.colourType), pixels (raw), end });
    const auto ours = PngDecoder::decode (file.data(), file.size());
    // The made file must decode with our decoder, not fall back.
    ASSERT_EQ (ours.outcome, Outcome::decoded) << ours.problem;
    // JUCE's loader decodes the same file as the reference.
    expectSamePixels (ours.image, juce::ImageFileFormat::loadFrom (file.data(), file.size()), c.name);
}

// One RGBA width of 7 bytes times 4, one of a single pixel, and each remainder of the RGB row
// length modulo four.
INSTANTIATE_TEST_SUITE_P (PngDecoder, MadePictures,
                          ::testing::Values (PixelCase { "RGBA 7 wide", 7, 6 }, PixelCase { "RGBA 1 wide", 1, 6 },
                                             PixelCase { "RGB 4 wide", 4, 2 }, PixelCase { "RGB 5 wide", 5, 2 },
                                             PixelCase { "RGB 6 wide", 6, 2 }, PixelCase { "RGB 7 wide", 7, 2 },
                                             PixelCase { "RGB 1 wide", 1, 2 }));

//==============================================================================
// The image set's way in, open to a test.
struct ImageSetLoader : VLMImageManager
{
    static juce::Image load (const Bytes& file)
    {
        // A subclass reaches VLMImageManager's loadEmbedded. What it returns is dereferenced,
        // giving the image by value. The byte count is passed as int.
        return *loadEmbedded (reinterpret_cast<const char*> (file.data()), (int) file.size());
    }
};

juce::StringArray logLines (const juce::File& folder)
{
    // Reads every file below the folder, recursively and without following symbolic links, and
    // splits each into lines.
    juce::StringArray lines;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        lines.addLines (file.loadFileAsString());
    // Blank lines, such as a trailing newline, do not count as log lines.
    lines.removeEmptyStrings();
    return lines;
}

struct LoadCase
{
    const char* name;
    std::function<Bytes()> file;
    const char* loggedProblem; // nullptr: decodes, nothing logged
};

void PrintTo (const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageSetPicture : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P (ImageSetPicture, IsAPictureOrANullImageWithALogLine)
{
    // Log files land under a temporary data home that belongs to this case only.
    const QrvTest::ScopedDataHome dataHome;
    // The cache is keyed by address: an earlier case's file may have lain at this one's.
    juce::ImageCache::releaseUnusedImages();
    // `c.file()` builds the bytes anew, so each case owns the buffer it loads.
    const auto& c = GetParam();
    const auto file = c.file();
    const auto image = ImageSetLoader::load (file);
    const auto lines = logLines (dataHome.folder());

    // A file that decodes, by either loader, must leave no log line at all.
    if (c.loggedProblem == nullptr)
    {
        EXPECT_TRUE (image.isValid());
        EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
        return;
    }
    // A failure gives a null image, never a partial one.
    EXPECT_TRUE (image.isNull());
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    // Expects a single line of the form "301:::Embedded picture of N bytes not decoded:
    // <problem>:::", where N is the file's size; a file cut to 20 bytes gives "Embedded picture of
    // 20 bytes".
    EXPECT_TRUE (lines[0].startsWith ("301:::Embedded picture of " + juce::String (file.size()) + " bytes not decoded: "))
        << lines[0];
    EXPECT_TRUE (lines[0].contains (c.loggedProblem)) << lines[0];
    EXPECT_TRUE (lines[0].endsWith (":::")) << lines[0];
    // Besides its form, the line must lie under Quorvane/Velmora in the data home.
    const auto folder = dataHome.folder().getChildFile ("Quorvane").getChildFile ("Velmora");
    EXPECT_EQ (logLines (folder).size(), 1) << "the line lands in the product's folder";
}

// The good file is decoded by our decoder, and the four other kinds still decode through JUCE's
// loader. The damaged files expect our decoder's reason in the line, and bytes that are no picture
// at all expect a reason that mentions JUCE.
INSTANTIATE_TEST_SUITE_P (ImageManager, ImageSetPicture,
    ::testing::Values (
        LoadCase { "a good file of our kind", [] { return goodSmallFile(); }, nullptr },
        LoadCase { "grey, by JUCE's loader", [] { return greyFile(); }, nullptr },
        LoadCase { "16 bits, by JUCE's loader", [] { return sixteenBitFile(); }, nullptr },
        LoadCase { "a palette, by JUCE's loader", [] { return paletteFile(); }, nullptr },
        LoadCase { "interlaced, by JUCE's loader", [] { return interlacedFile(); }, nullptr },
        LoadCase { "a transparent colour, by JUCE's loader", [] { return transparentColourFile(); }, nullptr },
        LoadCase { "a cut file", [] { return cutTo (goodSmallFile(), 20); }, "the file ends inside its header" },
        LoadCase { "a damaged file", [] { return flipped (goodSmallFile(), 60); }, "IDAT chunk's checksum is wrong" },
        LoadCase { "a cut grey file", [] { return cutTo (greyFile(), greyFile().size() - 20); },
                   "the file ends before its last chunk" },
        LoadCase { "not a picture", [] { return Bytes { 'n', 'o', 'p', 'e', 0, 1, 2, 3 }; }, "JUCE" }));
} // namespace
