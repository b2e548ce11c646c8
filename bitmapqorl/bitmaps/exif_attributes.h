// EXIF values as image attributes: the EXIF rows of the attribute table
// (id 'EX' << 16 | tag), the reader of a raw EXIF block, the store of a
// named EXIF text, and the readings that turn stored EXIF numbers into
// texts and resolutions whenever an EXIF attribute is read.
#pragma once

#include <cstddef>

#include "bitmapqorl/bitmaps/layer_bitmap.h"

constexpr unsigned int ExifAttributeId(unsigned int tag) { return 0x45580000u | tag; }

// The EXIF rows in table order, ended by a row whose id is 0.
const _AttributeInfo* GetExifAttributeTable();

// Finds "Exif\0\0" in the block and stores every entry of the TIFF
// directories after it (IFD0, its link and the EXIF and interoperability
// sub-directories) as attributes of bitmap. 1 when a TIFF structure was
// found and walked, else 0. Never reads outside the block.
int ReadExifBlock(CLayerBitmap& bitmap, const unsigned char* data, size_t length);

// Stores text (ANSI) under the row named name (any case); 1 when stored.
int SetExifImageAttribute(CLayerBitmap* bitmap, const char* name, const char* text);

// Rewrites a stored EXIF value into its reading for the requested type:
// resolutions in dots per inch for 0x80004, readable texts for 1. Always 1.
int FormatExifImageAttribute(const CCustomData& attributes, unsigned int id, CTagValue& value, int requestedType);

// numerator / denominator, the numerator when the denominator is 0.
float ExifRationalValue(double numerator, double denominator);
