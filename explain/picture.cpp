// Draws an explained program's heap as an SVG picture, from the record of
// every block that the program wrote where HEAP_RECORD named: one row for
// each line the program printed, and one for its exit; each block a bar
// from the row of the step that allocated it to the row of the step that
// freed it, as wide as its size allows, in the colour of the statement
// that allocated it, which a key names; and the bytes in use after each
// line. The record is read as a stream, and what is kept of it is bounded.
//
// Usage: heap_picture NAME RECORD SVG_FILE
#include "picture.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: heap_picture NAME RECORD SVG_FILE\n";
        return 2;
    }
    const char *recordPath = argv[2];
    try {
        const std::string name = argv[1];
        const std::string svgPath = argv[3];
        std::ifstream record(recordPath, std::ios::binary);
        if (!record) {
            std::cerr << "heap_picture: cannot read " << recordPath << '\n';
            return 1;
        }
        picture::Heap heap = picture::read(record);
        const picture::Layout layout = picture::layOut(heap);
        std::ofstream svg(svgPath, std::ios::binary);
        picture::draw(heap, layout, name, svg);
        svg.close();
        if (!svg) {
            std::cerr << "heap_picture: cannot write " << svgPath << '\n';
            return 1;
        }
    } catch (const std::exception &error) {
        std::cerr << "heap_picture: " << recordPath << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
