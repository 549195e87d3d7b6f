#include "gui/PngDecoder.h"

#include "platform/LargePages.h"

#if QRV_HAVE_LIBDEFLATE
 #include <libdeflate.h>
#endif

// Four-byte pixels a step at a time where SSE2 is there (every x86-64) and
// JUCE keeps ARGB pixels as B, G, R, A bytes.
#if defined(__SSE2__) && ! JUCE_ANDROID && ! JUCE_BIG_ENDIAN
 #define QRV_PNG_SSE2 1
 #include <emmintrin.h>
#else
 #define QRV_PNG_SSE2 0
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
using Outcome = PngDecoder::Outcome;
using Result = PngDecoder::Result;

constexpr std::uint8_t signature[] = { 137, 'P', 'N', 'G', '\r', '\n', 26, '\n' };
constexpr std::size_t headerLength = 13;
// Far above any picture of ours. A header asking for more is refused before
// anything is allocated, here and before JUCE's loader (which allocates
// four bytes a pixel at once, unchecked).
constexpr std::uint32_t maxSide = 1u << 20;
constexpr std::uint64_t maxPixelBytes = std::uint64_t { 1 } << 30;

constexpr int greyType = 0, rgbType = 2, paletteType = 3, greyAlphaType = 4, rgbaType = 6;

Result broken (const juce::String& problem)
{
    return { Outcome::broken, {}, problem };
}

Result otherKind()
{
    return {};
}

std::uint32_t bigEndian32 (const std::uint8_t* bytes)
{
    return (std::uint32_t) bytes[0] << 24 | (std::uint32_t) bytes[1] << 16 | (std::uint32_t) bytes[2] << 8
           | (std::uint32_t) bytes[3];
}

#if QRV_HAVE_LIBDEFLATE
std::uint32_t crc32 (const std::uint8_t* data, std::size_t length)
{
    return libdeflate_crc32 (0, data, length);
}
#else
std::uint32_t crc32 (const std::uint8_t* data, std::size_t length)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}
#endif

struct Chunk
{
    char type[5] {};
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;

    bool is (const char* name) const { return std::memcmp (type, name, 4) == 0; }
    // Chunks whose name starts with a capital letter can't be skipped.
    bool isCritical() const { return (type[0] & 0x20) == 0; }
    bool checksumMatches() const { return crc32 (data - 4, (std::size_t) length + 4) == bigEndian32 (data + length); }

    // The name as text for a message; a damaged one may hold any bytes.
    juce::String name() const
    {
        juce::String text;
        for (int i = 0; i < 4; ++i)
        {
            const auto c = (std::uint8_t) type[i];
            text << ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? juce::String::charToString ((juce::juce_wchar) c)
                                                                       : juce::String ("?"));
        }
        return text;
    }
};

// Walks the chunks after the signature, each checked to lie inside the data.
class ChunkReader
{
public:
    ChunkReader (const std::uint8_t* first, const std::uint8_t* last) : next (first), end (last) {}

    // False when the data ends before or inside the chunk.
    bool read (Chunk& chunk)
    {
        if ((std::size_t) (end - next) < 12)
            return false;
        chunk.length = bigEndian32 (next);
        std::memcpy (chunk.type, next + 4, 4);
        if (chunk.length > (std::size_t) (end - next) - 12)
            return false;
        chunk.data = next + 8;
        next += 12 + (std::size_t) chunk.length;
        return true;
    }

private:
    const std::uint8_t* next;
    const std::uint8_t* end;
};

struct Header
{
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;

    static Header parse (const Chunk& chunk)
    {
        const auto* d = chunk.data;
        Header header;
        header.width = bigEndian32 (d);
        header.height = bigEndian32 (d + 4);
        header.bitDepth = d[8];
        header.colourType = d[9];
        header.compression = d[10];
        header.filter = d[11];
        header.interlace = d[12];
        return header;
    }

    int channels() const
    {
        switch (colourType)
        {
            case greyType:
            case paletteType:
                return 1;
            case greyAlphaType:
                return 2;
            case rgbType:
                return 3;
            case rgbaType:
                return 4;
            default:
                return 0;
        }
    }

    // The combinations the format allows; JUCE's loader fails on any other.
    bool isValid() const
    {
        const auto depthIs = [this] (std::initializer_list<int> depths) {
            return std::find (depths.begin(), depths.end(), bitDepth) != depths.end();
        };
        const bool depthFits = colourType == greyType      ? depthIs ({ 1, 2, 4, 8, 16 })
                               : colourType == paletteType ? depthIs ({ 1, 2, 4, 8 })
                               : channels() != 0           ? depthIs ({ 8, 16 })
                                                           : false;
        return depthFits && compression == 0 && filter == 0 && (interlace == 0 || interlace == 1) && width > 0
               && height > 0;
    }

    bool isTooLarge() const
    {
        return width > maxSide || height > maxSide || (std::uint64_t) width * height * 4 > maxPixelBytes;
    }

    // What this decoder reads itself: 8-bit RGB or RGBA, not interlaced.
    bool isOurKind() const
    {
        return bitDepth == 8 && (colourType == rgbType || colourType == rgbaType) && interlace == 0;
    }

    bool hasAlpha() const { return colourType == rgbaType; }
};

// The rows the inflated stream holds, each led by its filter type: one set
// of rows, or seven smaller ones for an interlaced file.
struct RowSet
{
    std::uint64_t rows = 0, bytesPerRow = 0;
};

std::vector<RowSet> rowSetsOf (const Header& header)
{
    const auto bitsPerPixel = (std::uint64_t) header.channels() * (std::uint64_t) header.bitDepth;
    const auto rowSet = [bitsPerPixel] (std::uint64_t width, std::uint64_t height) {
        return width == 0 || height == 0 ? RowSet {} : RowSet { height, 1 + (width * bitsPerPixel + 7) / 8 };
    };
    if (header.interlace == 0)
        return { rowSet (header.width, header.height) };

    struct Pass
    {
        std::uint64_t x, y, dx, dy;
    };
    constexpr Pass passes[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    std::vector<RowSet> sets;
    for (const auto& pass : passes)
    {
        const auto across = header.width > pass.x ? (header.width - pass.x + pass.dx - 1) / pass.dx : 0;
        const auto down = header.height > pass.y ? (header.height - pass.y + pass.dy - 1) / pass.dy : 0;
        sets.push_back (rowSet (across, down));
    }
    return sets;
}

std::uint64_t inflatedBytes (const std::vector<RowSet>& sets)
{
    std::uint64_t total = 0;
    for (const auto& set : sets)
        total += set.rows * set.bytesPerRow;
    return total;
}

// A file taken apart: its header and its compressed stream (the IDAT
// chunks' data in turn), kept where they lie.
struct Parts
{
    Header header;
    std::vector<Chunk> pixelChunks;
    std::size_t compressedBytes = 0;
    bool paletteOrTransparency = false;
    juce::String problem;
};

Parts fail (Parts parts, const juce::String& problem)
{
    parts.problem = problem;
    return parts;
}

// Everything JUCE's loader would fail on in the file's structure: the file
// cut anywhere, a damaged chunk, chunks out of order, a header the format
// doesn't allow. (JUCE 7's error path with the system's libpng crashes.)
Parts takeApart (const std::uint8_t* bytes, std::size_t size)
{
    Parts parts;
    ChunkReader chunks (bytes + sizeof (signature), bytes + size);
    Chunk first;
    if (! chunks.read (first))
        return fail (parts, "the file ends inside its header");
    if (! first.is ("IHDR") || first.length != headerLength)
        return fail (parts, "the file does not start with a header");
    if (! first.checksumMatches())
        return fail (parts, "the header's checksum is wrong");
    parts.header = Header::parse (first);
    if (! parts.header.isValid())
        return fail (parts, "the header is not a valid one");
    if (parts.header.isTooLarge())
        return fail (parts, "refused size " + juce::String (parts.header.width) + " x " + juce::String (parts.header.height));

    bool hasPalette = false;
    for (bool previousWasPixels = false;;)
    {
        Chunk chunk;
        if (! chunks.read (chunk))
            return fail (parts, "the file ends before its last chunk");
        if (chunk.isCritical() && ! chunk.checksumMatches())
            return fail (parts, chunk.name() + " chunk's checksum is wrong");
        if (chunk.is ("IEND"))
            break;

        const bool isPixels = chunk.is ("IDAT");
        if (isPixels && ! parts.pixelChunks.empty() && ! previousWasPixels)
            return fail (parts, "the pixel data is split by other chunks");
        if (isPixels)
        {
            parts.pixelChunks.push_back (chunk);
            parts.compressedBytes += chunk.length;
        }
        else if (chunk.is ("PLTE"))
        {
            if (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > 3 * 256)
                return fail (parts, "the palette's length is wrong");
            hasPalette = true;
        }
        else if (chunk.isCritical())
            return fail (parts, "unknown critical chunk " + chunk.name());
        parts.paletteOrTransparency = parts.paletteOrTransparency || hasPalette || chunk.is ("tRNS");
        previousWasPixels = isPixels;
    }

    if (parts.pixelChunks.empty())
        return fail (parts, "the file holds no pixel data");
    if (parts.header.colourType == paletteType && ! hasPalette)
        return fail (parts, "a palette picture without its palette");
    return parts;
}

#if QRV_HAVE_LIBDEFLATE
//==============================================================================
template <int bytesPerPixel>
bool unfilterRow (int filterType, std::uint8_t* row, const std::uint8_t* previous, std::size_t length);

// Undoing the five row filters on one row in place; `previous` is the row
// above, already undone (zeros above the first row).
int paethPredictor (int left, int above, int aboveLeft)
{
    const auto distanceLeft = std::abs (above - aboveLeft);
    const auto distanceAbove = std::abs (left - aboveLeft);
    const auto distanceAboveLeft = std::abs (left + above - 2 * aboveLeft);
    if (distanceLeft <= distanceAbove && distanceLeft <= distanceAboveLeft)
        return left;
    return distanceAbove <= distanceAboveLeft ? above : aboveLeft;
}

template <int bytesPerPixel>
bool unfilterRowOneByteAtATime (int filterType, std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    constexpr auto bpp = (std::size_t) bytesPerPixel;
    switch (filterType)
    {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + row[i - bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + previous[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < bpp; ++i)
                row[i] = (std::uint8_t) (row[i] + (previous[i] >> 1));
            for (std::size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + ((row[i - bpp] + previous[i]) >> 1));
            return true;
        case 4:
        {
            // Channel by channel, so each value's left and upper-left
            // neighbours stay in registers.
            int left[bpp] {}, aboveLeft[bpp] {};
            for (std::size_t i = 0; i < length; i += bpp)
                for (std::size_t c = 0; c < bpp; ++c)
                {
                    const int above = previous[i + c];
                    const auto value = (std::uint8_t) (row[i + c] + paethPredictor (left[c], above, aboveLeft[c]));
                    row[i + c] = value;
                    left[c] = value;
                    aboveLeft[c] = above;
                }
            return true;
        }
        default:
            return false;
    }
}

#if QRV_PNG_SSE2
// The filters whose value depends on the pixel to the left, for four-byte
// pixels: one pixel at a time in a register, the four channels together.
namespace Sse2
{
__m128i load (const std::uint8_t* pixel)
{
    int value;
    std::memcpy (&value, pixel, 4);
    return _mm_cvtsi32_si128 (value);
}

void store (std::uint8_t* pixel, __m128i value)
{
    const int bytes = _mm_cvtsi128_si32 (value);
    std::memcpy (pixel, &bytes, 4);
}

__m128i absolute (__m128i value)
{
    return _mm_max_epi16 (value, _mm_sub_epi16 (_mm_setzero_si128(), value));
}

__m128i choose (__m128i mask, __m128i ifSet, __m128i otherwise)
{
    return _mm_or_si128 (_mm_and_si128 (mask, ifSet), _mm_andnot_si128 (mask, otherwise));
}

void undoSub (std::uint8_t* row, std::size_t length)
{
    auto left = _mm_setzero_si128();
    for (std::size_t i = 0; i < length; i += 4)
    {
        left = _mm_add_epi8 (left, load (row + i));
        store (row + i, left);
    }
}

void undoAverage (std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    const auto one = _mm_set1_epi8 (1);
    auto left = _mm_setzero_si128();
    for (std::size_t i = 0; i < length; i += 4)
    {
        const auto above = load (previous + i);
        // The rounded-up mean, less the half it rounded up by.
        const auto mean = _mm_sub_epi8 (_mm_avg_epu8 (left, above), _mm_and_si128 (_mm_xor_si128 (left, above), one));
        left = _mm_add_epi8 (load (row + i), mean);
        store (row + i, left);
    }
}

// In 16-bit lanes: the distances are those of paethPredictor, and the
// smallest one picks left, above or upper-left in that order of preference.
void undoPaeth (std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    const auto zero = _mm_setzero_si128();
    const auto lowByte = _mm_set1_epi16 (0xff);
    auto left = zero, aboveLeft = zero;
    for (std::size_t i = 0; i < length; i += 4)
    {
        const auto above = _mm_unpacklo_epi8 (load (previous + i), zero);
        const auto value = _mm_unpacklo_epi8 (load (row + i), zero);
        auto distanceLeft = _mm_sub_epi16 (above, aboveLeft);
        auto distanceAbove = _mm_sub_epi16 (left, aboveLeft);
        auto distanceAboveLeft = _mm_add_epi16 (distanceLeft, distanceAbove);
        distanceLeft = absolute (distanceLeft);
        distanceAbove = absolute (distanceAbove);
        distanceAboveLeft = absolute (distanceAboveLeft);
        const auto smallest = _mm_min_epi16 (distanceAboveLeft, _mm_min_epi16 (distanceLeft, distanceAbove));
        const auto predictor = choose (_mm_cmpeq_epi16 (smallest, distanceLeft), left,
                                       choose (_mm_cmpeq_epi16 (smallest, distanceAbove), above, aboveLeft));
        left = _mm_and_si128 (_mm_add_epi16 (value, predictor), lowByte);
        store (row + i, _mm_packus_epi16 (left, left));
        aboveLeft = above;
    }
}

// Four R, G, B, A pixels into premultiplied B, G, R, A as
// juce::PixelARGB::premultiply makes them: (c * a + 0x7f) >> 8, except
// that an opaque pixel keeps its values. Returns how many are left over.
std::uint32_t storeArgb (const std::uint8_t* source, std::uint8_t* destination, std::uint32_t width)
{
    const auto zero = _mm_setzero_si128();
    const auto rounding = _mm_set1_epi16 (0x7f);
    const auto opaque = _mm_set1_epi16 (0xff);
    const auto alphaLanes = _mm_set_epi16 (-1, 0, 0, 0, -1, 0, 0, 0);
    const auto convert = [&] (__m128i twoPixels) {
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (twoPixels, 0xff), 0xff);
        const auto scaled = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (twoPixels, alpha), rounding), 8);
        const auto kept = choose (_mm_or_si128 (_mm_cmpeq_epi16 (alpha, opaque), alphaLanes), twoPixels, scaled);
        return _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (kept, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2));
    };
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4, source += 16, destination += 16)
    {
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source));
        const auto result = _mm_packus_epi16 (convert (_mm_unpacklo_epi8 (pixels, zero)),
                                              convert (_mm_unpackhi_epi8 (pixels, zero)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), result);
    }
    return width - x;
}
} // namespace Sse2

template <>
bool unfilterRow<4> (int filterType, std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    switch (filterType)
    {
        case 1:
            Sse2::undoSub (row, length);
            return true;
        case 3:
            Sse2::undoAverage (row, previous, length);
            return true;
        case 4:
            Sse2::undoPaeth (row, previous, length);
            return true;
        default:
            return unfilterRowOneByteAtATime<4> (filterType, row, previous, length);
    }
}
#else
template <>
bool unfilterRow<4> (int filterType, std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    return unfilterRowOneByteAtATime<4> (filterType, row, previous, length);
}
#endif

template <>
bool unfilterRow<3> (int filterType, std::uint8_t* row, const std::uint8_t* previous, std::size_t length)
{
    return unfilterRowOneByteAtATime<3> (filterType, row, previous, length);
}

// One unfiltered row (R, G, B[, A] a pixel) into an image row, the way
// JUCE's loader stores each pixel; the row's padding is cleared.
void storeRow (const std::uint8_t* source, std::uint8_t* destination, int pixelStride, int lineStride,
               std::uint32_t width, bool hasAlpha)
{
    auto* pixel = destination;
    if (hasAlpha)
    {
        auto remaining = width;
#if QRV_PNG_SSE2
        if (pixelStride == 4)
        {
            remaining = Sse2::storeArgb (source, pixel, width);
            source += 4 * (width - remaining);
            pixel += 4 * (width - remaining);
        }
#endif
        for (std::uint32_t x = 0; x < remaining; ++x, source += 4, pixel += pixelStride)
        {
            auto* argb = reinterpret_cast<juce::PixelARGB*> (pixel);
            argb->setARGB (source[3], source[0], source[1], source[2]);
            argb->premultiply();
        }
    }
    else
    {
        for (std::uint32_t x = 0; x < width; ++x, source += 3, pixel += pixelStride)
            reinterpret_cast<juce::PixelRGB*> (pixel)->setARGB (0, source[0], source[1], source[2]);
    }
    std::memset (pixel, 0, (std::size_t) (destination + lineStride - pixel));
}

//==============================================================================
// The whole stream at once, into exactly `expectedBytes`; more or less data
// than that is an error. Gives the problem, or nothing.
juce::String inflateInto (const Parts& parts, std::uint8_t* destination, std::size_t expectedBytes)
{
    // One chunk is inflated where it lies; several are joined first.
    std::vector<std::uint8_t> joined;
    const std::uint8_t* stream = parts.pixelChunks.front().data;
    if (parts.pixelChunks.size() > 1)
    {
        joined.reserve (parts.compressedBytes);
        for (const auto& chunk : parts.pixelChunks)
            joined.insert (joined.end(), chunk.data, chunk.data + chunk.length);
        stream = joined.data();
    }

    auto* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        return "no memory for the decompressor";
    std::size_t produced = 0;
    const auto status = libdeflate_zlib_decompress (decompressor, stream, parts.compressedBytes, destination,
                                                     expectedBytes, &produced);
    libdeflate_free_decompressor (decompressor);
    if (status == LIBDEFLATE_SUCCESS && produced == expectedBytes)
        return {};
    return status == LIBDEFLATE_BAD_DATA              ? "the compressed pixels are damaged"
           : status == LIBDEFLATE_INSUFFICIENT_SPACE ? "more pixel data than the header says"
                                                     : "less pixel data than the header says";
}

// A buffer of fresh pages, advised onto large ones; null without memory.
std::unique_ptr<std::uint8_t[]> freshBuffer (std::size_t bytes)
{
    std::unique_ptr<std::uint8_t[]> buffer (new (std::nothrow) std::uint8_t[std::max<std::size_t> (bytes, 1)]);
    if (buffer != nullptr)
        QRV::Platform::LargePages::advise (buffer.get(), bytes);
    return buffer;
}

// The row filter types of a file of another kind: each must be one of the five.
juce::String checkFilterTypes (const std::vector<RowSet>& sets, const std::uint8_t* inflated)
{
    for (const auto& set : sets)
        for (std::uint64_t row = 0; row < set.rows; ++row, inflated += set.bytesPerRow)
            if (*inflated > 4)
                return "a row has the unknown filter " + juce::String (*inflated);
    return {};
}

//==============================================================================
// An image's pixels in the buffer the file was inflated into, laid out as
// JUCE's software images are. Each fresh page costs a fault, so a picture
// of tens of megabytes touches one full-size buffer instead of two.
class InflatedPixelData : public juce::ImagePixelData
{
public:
    InflatedPixelData (juce::Image::PixelFormat format, int w, int h, std::unique_ptr<std::uint8_t[]> pixels)
        : ImagePixelData (format, w, h), buffer (std::move (pixels)), pixelStride (strideOf (format)),
          lineStride (lineStrideOf (format, w))
    {
    }

    static int strideOf (juce::Image::PixelFormat format) { return format == juce::Image::RGB ? 3 : 4; }
    static int lineStrideOf (juce::Image::PixelFormat format, int w) { return (strideOf (format) * w + 3) & ~3; }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (juce::ImagePixelData::Ptr (*this)));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                               juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = buffer.get() + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    // A copy is an ordinary software image.
    juce::ImagePixelData::Ptr clone() override
    {
        auto copy = juce::SoftwareImageType().create (pixelFormat, width, height, false);
        const juce::Image image (copy);
        const juce::Image::BitmapData destination (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (destination.getLinePointer (y), buffer.get() + (size_t) y * (size_t) lineStride,
                         (size_t) lineStride);
        return copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    std::unique_ptr<std::uint8_t[]> buffer;
    const int pixelStride, lineStride;
};

// Inflates a file of our kind and undoes its filters into the image it
// becomes, in the same buffer. Image row y starts at y x lineStride and
// inflated row y (filter byte included) at offset + y x inflatedStride;
// the offset puts the inflated rows far enough back that writing image row
// y never reaches inflated row y + 1. Each inflated row is copied out
// before its image row is written.
Result decodeOurKind (const Parts& parts)
{
    const auto& header = parts.header;
    const auto width = (int) header.width;
    const auto height = (int) header.height;
    const auto hasAlpha = header.hasAlpha();
    const auto format = hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
    const auto rowBytes = (std::size_t) InflatedPixelData::strideOf (format) * header.width;
    const auto inflatedStride = rowBytes + 1;
    const auto lineStride = (std::size_t) InflatedPixelData::lineStrideOf (format, width);
    const auto stride = std::max (lineStride, inflatedStride);
    const auto rows = (std::size_t) height;
    const auto offset = rows * (stride - inflatedStride);

    auto buffer = freshBuffer (rows * stride);
    if (buffer == nullptr)
        return broken ("no memory for " + juce::String ((juce::int64) (rows * stride)) + " bytes");
    const auto problem = inflateInto (parts, buffer.get() + offset, rows * inflatedStride);
    if (problem.isNotEmpty())
        return broken (problem);

    std::vector<std::uint8_t> current (inflatedStride), previous (inflatedStride, 0);
    for (std::size_t y = 0; y < rows; ++y)
    {
        std::memcpy (current.data(), buffer.get() + offset + y * inflatedStride, inflatedStride);
        const int filterType = current[0];
        const bool undone = hasAlpha ? unfilterRow<4> (filterType, current.data() + 1, previous.data() + 1, rowBytes)
                                     : unfilterRow<3> (filterType, current.data() + 1, previous.data() + 1, rowBytes);
        if (! undone)
            return broken ("row " + juce::String ((juce::int64) y) + " has the unknown filter " + juce::String (filterType));
        storeRow (current.data() + 1, buffer.get() + y * lineStride, InflatedPixelData::strideOf (format),
                  (int) lineStride, header.width, hasAlpha);
        std::swap (current, previous);
    }

    juce::Image image (juce::ImagePixelData::Ptr (new InflatedPixelData (format, width, height, std::move (buffer))));
    // As JUCE's loader makes it, down to the property it sets.
    image.getProperties()->set ("originalImageHadAlpha", hasAlpha);
    return { Outcome::decoded, image, {} };
}

Result decodePixels (const Parts& parts)
{
    const auto sets = rowSetsOf (parts.header);
    const auto expected = inflatedBytes (sets);
    if (expected > maxPixelBytes)
        return broken ("refused size " + juce::String (parts.header.width) + " x " + juce::String (parts.header.height));
    if (parts.header.isOurKind() && ! parts.paletteOrTransparency)
        return decodeOurKind (parts);

    // Transparency, palettes, other depths: JUCE's loader decides what
    // they mean, once the pixel data is known to be whole.
    const auto inflated = freshBuffer ((std::size_t) expected);
    if (inflated == nullptr)
        return broken ("no memory for " + juce::String ((juce::int64) expected) + " bytes");
    auto problem = inflateInto (parts, inflated.get(), (std::size_t) expected);
    if (problem.isEmpty())
        problem = checkFilterTypes (sets, inflated.get());
    return problem.isEmpty() ? otherKind() : broken (problem);
}
#endif
} // namespace

bool PngDecoder::isAvailable()
{
#if QRV_HAVE_LIBDEFLATE
    return true;
#else
    return false;
#endif
}

PngDecoder::Result PngDecoder::decode (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr || size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return otherKind();

    const auto parts = takeApart (bytes, size);
    if (parts.problem.isNotEmpty())
        return broken (parts.problem);
#if QRV_HAVE_LIBDEFLATE
    return decodePixels (parts);
#else
    return otherKind();
#endif
}
