#include "platform/mfc/image_list.h"

#include "platform/mfc/dc.h"

IMPLEMENT_DYNAMIC(CImageList, CObject)

BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style) const {
  return dc != nullptr && ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style);
}
