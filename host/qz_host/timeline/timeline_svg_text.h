#pragma once

#include <string>
#include <string_view>

// Pieces of SVG text: numbers as coordinates and text as XML character data.

// A coordinate with at most one decimal: "12", "12.5".
void AppendNumber(std::string& out, double value);

// Text with &, <, > and the quotes escaped, fit for content and attributes.
void AppendEscaped(std::string& out, std::string_view text);

// One command of a path's data with its two numbers: "M12,3.5".
void AppendPoint(std::string& out, char command, double x, double y);

// Elements: a filled rectangle, a straight line, a text (with `attributes`
// written as they are, each with its leading space) and a tooltip.
void AppendRect(std::string& out, double x, double y, double width, double height,
                const char* colour);
void AppendSegment(std::string& out, double x1, double y1, double x2, double y2,
                   const char* colour);
void AppendText(std::string& out, double x, double y, std::string_view text,
                std::string_view attributes = {});
void AppendTitle(std::string& out, std::string_view text);
