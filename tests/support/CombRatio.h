#pragma once
// How much a picture combs: the mean grey difference of adjacent rows over
// that of rows two apart. Two fields woven together differ row by row where
// anything moves, well above 1; a deinterlaced or progressive picture, whose
// rows change smoothly, stays well below.
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace orvo::test {

// Over the rows of area (the whole picture by default); 0 where its rows
// two apart are all alike.
inline double CombRatio(const QImage& picture, QRect area = {}) {
    if (area.isNull()) area = picture.rect();
    area &= picture.rect();
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    double adjacent = 0, twoApart = 0;
    for (int y = area.top(); y + 2 <= area.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y) + area.left();
        const uchar* next = grey.constScanLine(y + 1) + area.left();
        const uchar* after = grey.constScanLine(y + 2) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            adjacent += std::abs(row[x] - next[x]);
            twoApart += std::abs(row[x] - after[x]);
        }
    }
    return twoApart > 0 ? adjacent / twoApart : 0;
}

}  // namespace orvo::test
