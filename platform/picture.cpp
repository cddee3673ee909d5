// The title picture: "SNARL14.PIC", exactly 19828 bytes of escape-byte run-length code
// (27, value, count for a run; any other byte is one pixel), decoded into picture_buffer.
#include "platform/picture.h"

#include <cstring>
#include <vector>

#include "machine/dos.h"
#include "platform/console_text.h"
#include "platform/video.h"

size_t decode_picture(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) {
    size_t in = 0;
    size_t written = 0;
    while (in < size && written < capacity) {
        uint8_t item = data[in++];
        if (item != picture_escape) {
            out[written++] = item;
            continue;
        }
        // A file that ends inside a run has nothing more to give: stop there.
        if (size - in < 2) break;
        uint8_t value = data[in];
        size_t count = data[in + 1];
        in += 2;
        if (count > capacity - written) count = capacity - written;
        for (size_t i = 0; i < count; ++i)
            out[written++] = value;
    }
    return written;
}

void load_picture() {
    print_stdout("\nReading data from SNARL14.PIC ...");
    int file = machine::dos_open("SNARL14.PIC", machine::OpenMode::read);
    if (file < 0) {
        print_stdout("\nError opening SNARL14.PIC\n");
        machine::dos_exit(1);
    }
    long start = machine::dos_seek(file, 0, machine::SeekFrom::current);
    long length = machine::dos_seek(file, 0, machine::SeekFrom::end);
    machine::dos_seek(file, start, machine::SeekFrom::start);
    // The size is the only check of the contents. A damaged file is a failure and is
    // reported as one, in the way a missing file is.
    if (length != picture_file_bytes) {
        machine::dos_close(file);
        print_stdout("\nWrong length of SNARL14.PIC: %ld bytes, %ld expected\n", length,
                     picture_file_bytes);
        machine::dos_exit(1);
    }
    std::vector<uint8_t> data(static_cast<size_t>(picture_file_bytes));
    size_t have = 0;
    while (have < data.size()) {
        long got = machine::dos_read(file, data.data() + have, data.size() - have);
        if (got <= 0) break;
        have += size_t(got);
    }
    // A file whose runs stop short of the last pixel leaves the rest black, not whatever
    // the memory held.
    size_t painted = decode_picture(data.data(), have, picture_buffer, frame_bytes);
    std::memset(picture_buffer + painted, 0, frame_bytes - painted);
    machine::dos_close(file);
}
