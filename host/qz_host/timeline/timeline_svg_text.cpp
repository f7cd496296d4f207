/*
 * Builds SVG markup by appending to a string the caller owns, so a picture grows in one buffer.
 * The element writers put coordinates through AppendNumber and free text through AppendEscaped,
 * while colours and attribute strings go in as they are. Nothing here opens or closes the document
 * itself.
 */
#include "host/qz_host/timeline/timeline_svg_text.h"

#include <cmath>
#include <cstdio>

void AppendNumber(std::string& out, double value) {
    // Rounding to whole tenths first lets the rest work on integers: 12.04 gives 120 and prints
    // "12", 12.46 gives 125 and prints "12.5".
    const long tenths = std::lround(value * 10);
    char text[32];
    if (tenths % 10 == 0) {
        std::snprintf(text, sizeof text, "%ld", tenths / 10);
    } else {
        // The sign is written apart because integer division drops it for small values: -0.5 is -5
        // tenths, and -5 / 10 is 0.
        std::snprintf(text, sizeof text, "%s%ld.%ld", tenths < 0 ? "-" : "", std::labs(tenths) / 10,
                      std::labs(tenths) % 10);
    }
    out += text;
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 has no place for other control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    // A space keeps the length of the text; a carriage return ends up here too, as
                    // only tab and newline are let through.
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
}

void AppendPoint(std::string& out, char command, double x, double y) {
    out += command;
    AppendNumber(out, x);
    out += ',';
    AppendNumber(out, y);
}

void AppendRect(std::string& out, double x, double y, double width, double height,
                const char* colour) {
    out += "<rect x=\"";
    AppendNumber(out, x);
    out += "\" y=\"";
    AppendNumber(out, y);
    out += "\" width=\"";
    AppendNumber(out, width);
    out += "\" height=\"";
    AppendNumber(out, height);
    out += "\" fill=\"";
    out += colour;
    out += "\"/>";
}

void AppendSegment(std::string& out, double x1, double y1, double x2, double y2,
                   const char* colour) {
    out += "<path stroke=\"";
    out += colour;
    out += "\" d=\"";
    // The two commands need no separator, since the letter L ends the number before it:
    // "M1,2L3,4".
    AppendPoint(out, 'M', x1, y1);
    AppendPoint(out, 'L', x2, y2);
    out += "\"/>";
}

void AppendText(std::string& out, double x, double y, std::string_view text,
                std::string_view attributes) {
    out += "<text x=\"";
    AppendNumber(out, x);
    out += "\" y=\"";
    AppendNumber(out, y);
    out += '"';
    // Follows the closing quote of y directly, hence the leading space asked of each attribute.
    out += attributes;
    out += '>';
    AppendEscaped(out, text);
    out += "</text>";
}

void AppendTitle(std::string& out, std::string_view text) {
    out += "<title>";
    AppendEscaped(out, text);
    out += "</title>";
}
