/* Saves what the X server shows of one window as a PNG file: the main job's
 * picture of the standalone program, and the README's. Optionally scales it
 * down to a largest width (each target pixel the mean of the source pixels
 * it covers).
 * usage: qrv_x11_screenshot <window-id> <file.png> [largest-width] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

/* Captures one viewable X window with XGetImage, turns each pixel into 8-bit RGB through the
   image's colour masks, and keeps it in a Picture. Optionally it box-averages that buffer down to
   a largest width, keeping the aspect ratio, then writes it as an 8-bit RGB PNG with libpng. main
   runs grab, scaleDown and writePng in that order and stops at the first one that returns 0. The
   one heap buffer in picture.rgb is handed from step to step and freed at the end. */
struct Picture
{
    int width, height;
    /* Rows are packed top to bottom with no padding, so writePng can pass each row straight to
       libpng. */
    unsigned char* rgb; /* width * height * 3 */
};

/* Counts the zero bits below the mask's lowest set bit; a zero mask gives 0. */
static int shiftOf (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

static unsigned char channel (unsigned long pixel, unsigned long mask)
{
    const unsigned long value = (pixel & mask) >> shiftOf (mask);
    const unsigned long top = mask >> shiftOf (mask);
    /* Scales the field to 0..255: for a 5-bit red mask 0xF800, the shift is 11 and top is 31, so a
       field of 31 gives 255 and 16 gives 131. */
    return (unsigned char) (top == 0 ? 0 : value * 255ul / top);
}

static int grab (Display* display, Window window, struct Picture* picture)
{
    XWindowAttributes attributes;
    /* XGetImage fails with BadMatch on a window that isn't viewable, so unmapped or iconified
       windows are rejected here first. */
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
    {
        fprintf (stderr, "qrv_x11_screenshot: window 0x%lx is not on the screen\n", (unsigned long) window);
        return 0;
    }

    XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                               AllPlanes, ZPixmap);
    if (image == NULL)
    {
        fprintf (stderr, "qrv_x11_screenshot: the server gave no image of 0x%lx\n", (unsigned long) window);
        return 0;
    }

    picture->width = image->width;
    picture->height = image->height;
    picture->rgb = malloc ((size_t) picture->width * (size_t) picture->height * 3u);
    if (picture->rgb == NULL)
    {
        XDestroyImage (image);
        return 0;
    }
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
        {
            const unsigned long pixel = XGetPixel (image, x, y);
            unsigned char* out = picture->rgb + ((size_t) y * (size_t) picture->width + (size_t) x) * 3u;
            out[0] = channel (pixel, image->red_mask);
            out[1] = channel (pixel, image->green_mask);
            out[2] = channel (pixel, image->blue_mask);
        }
    XDestroyImage (image);
    return 1;
}

/* Returns 1 without touching the picture when no width is given or the picture already fits, and 0
   only when the new buffer can't be allocated. */
static int scaleDown (struct Picture* picture, int largestWidth)
{
    if (largestWidth <= 0 || picture->width <= largestWidth)
        return 1;

    const int width = largestWidth;
    /* The height keeps the aspect ratio, e.g. 1000x600 to width 400 gives 240. A very wide, short
       picture can round to 0 and is then left unscaled. */
    const int height = (int) ((long long) picture->height * width / picture->width);
    if (height <= 0)
        return 1;
    unsigned char* rgb = malloc ((size_t) width * (size_t) height * 3u);
    if (rgb == NULL)
        return 0;

    for (int y = 0; y < height; ++y)
    {
        /* Each target pixel covers source rows y0 up to y1 and columns x0 up to x1. From 1000 to
           400 columns, x=0 covers columns 0-1 and x=1 covers 2-4, so blocks alternate between 2
           and 3 wide. Forcing at least one row or column keeps count above zero. */
        const int y0 = (int) ((long long) y * picture->height / height);
        int y1 = (int) ((long long) (y + 1) * picture->height / height);
        if (y1 <= y0)
            y1 = y0 + 1;
        for (int x = 0; x < width; ++x)
        {
            const int x0 = (int) ((long long) x * picture->width / width);
            int x1 = (int) ((long long) (x + 1) * picture->width / width);
            if (x1 <= x0)
                x1 = x0 + 1;
            unsigned long sum[3] = { 0, 0, 0 };
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += picture->rgb[((size_t) sy * (size_t) picture->width + (size_t) sx) * 3u + (size_t) c];
            const unsigned long count = (unsigned long) (y1 - y0) * (unsigned long) (x1 - x0);
            for (int c = 0; c < 3; ++c)
                rgb[((size_t) y * (size_t) width + (size_t) x) * 3u + (size_t) c] = (unsigned char) (sum[c] / count);
        }
    }
    free (picture->rgb);
    picture->rgb = rgb;
    picture->width = width;
    picture->height = height;
    return 1;
}

static int writePng (const char* path, const struct Picture* picture)
{
    FILE* file = fopen (path, "wb");
    if (file == NULL)
    {
        fprintf (stderr, "qrv_x11_screenshot: cannot write %s (errno %d)\n", path, errno);
        return 0;
    }
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png != NULL ? png_create_info_struct (png) : NULL;
    /* libpng long-jumps back to this setjmp on any later encoding error, so this block also cleans
       up for png_write_info and the png_write_row calls. */
    if (png == NULL || info == NULL || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        fclose (file);
        fprintf (stderr, "qrv_x11_screenshot: PNG encoding of %s failed\n", path);
        return 0;
    }
    png_init_io (png, file);
    png_set_IHDR (png, info, (png_uint_32) picture->width, (png_uint_32) picture->height, 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level (png, 9);
    png_write_info (png, info);
    for (int y = 0; y < picture->height; ++y)
        png_write_row (png, picture->rgb + (size_t) y * (size_t) picture->width * 3u);
    png_write_end (png, NULL);
    png_destroy_write_struct (&png, &info);
    /* fclose flushes buffered data, so a write error that shows up only at close still counts as a
       failure. */
    return fclose (file) == 0;
}

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        fprintf (stderr, "usage: %s <window-id> <file.png> [largest-width]\n", argv[0]);
        return 2;
    }
    char* end = NULL;
    const unsigned long window = strtoul (argv[1], &end, 0);
    const long largestWidth = argc == 4 ? strtol (argv[3], NULL, 10) : 0;
    /* A width of 0, or no width argument, means no scaling. The window id accepts decimal, or hex
       with 0x, because strtoul is given base 0. */
    if (end == argv[1] || *end != '\0' || window == 0 || largestWidth < 0 || largestWidth > 100000)
    {
        fprintf (stderr, "qrv_x11_screenshot: bad window id or width\n");
        return 2;
    }

    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "qrv_x11_screenshot: cannot open the display\n");
        return 1;
    }
    struct Picture picture = { 0, 0, NULL };
    /* If grab fails before its malloc, picture.rgb is still NULL. Otherwise it holds whichever
       buffer is current, because scaleDown frees the old one when it swaps. Either way the single
       free below is enough. */
    const int ok = grab (display, (Window) window, &picture) && scaleDown (&picture, (int) largestWidth)
                   && writePng (argv[2], &picture);
    free (picture.rgb);
    XCloseDisplay (display);
    return ok ? 0 : 1;
}
