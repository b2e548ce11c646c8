// The record walk of one atom's replay, for the storage of the object that
// replays it: the base object walks through its virtual storage operations,
// a subclass whose operations are final through its own, without a virtual
// call per record. Only the multiresolution object's sources include this.
#pragma once

#include "tessarincore/multiresolution/mr_base_object.h"

template <class Storage>
void CMRBaseObject::ApplyAtomTo(Storage& storage, unsigned int index, const CMRContractions::_ParsingInfo& info) {
  const CMRContractions& stream = *m_pContractions;
  const unsigned char* atom = stream.GetAtom(index);
  // The atom's records were checked whole when it was indexed.
  const unsigned char* end = stream.GetAtomEnd(index);
  switch (stream.GetLayout().q) {
    case 2:
      ApplyRecords<Storage, 2>(storage, atom, end, info);
      break;
    case 3:
      ApplyRecords<Storage, 3>(storage, atom, end, info);
      break;
    default:
      ApplyRecords<Storage, 4>(storage, atom, end, info);
      break;
  }
}

template <class Storage, int Q>
void CMRBaseObject::ApplyRecords(Storage& s, const unsigned char* atom, const unsigned char* end,
                                 const CMRContractions::_ParsingInfo& info) {
  const MRRecordLayout& l = m_pContractions->GetLayout();
  constexpr int q = Q;
  const unsigned int channels = info.uvChannels;
  const unsigned int m0 = unsigned(m_nCurPoints);
  const unsigned int atomPoint = MRReadIndex(atom + 1, q);
  // The current face starts at 0 in every atom.
  unsigned int face = 0;
  // Each case steps over its record by the size its type has in this
  // layout: the next record's place then waits on no table look-up, and
  // the walk runs ahead of the writes.
  const uint32_t uvFaceSize = l.sizes[MRTRACK_ADD_UV_FACE], uvIndexSize = l.sizes[MRTRACK_CHANGE_UV_FACE_INDEX];
  const uint32_t uvPointSize = l.sizes[MRTRACK_ADD_UV_POINT], uvMoveSize = l.sizes[MRTRACK_MOVE_UV_POINT];
  for (const unsigned char* r = atom + (q + 1); r < end;) {
    const unsigned int corner = MRRecordCorner(r[0]);
    switch (MRRecordType(r[0])) {
      case MRTRACK_SET_MATERIAL:
        m_nCurrentMaterial = uint16_t(r[1] | (r[2] << 8));
        r += 3;
        break;
      case MRTRACK_ADD_FACE: {
        const unsigned int f = unsigned(m_nCurFaces);
        const unsigned int v[3] = {MRReadIndex(r + 1, q), MRReadIndex(r + 1 + q, q), MRReadIndex(r + 1 + 2 * q, q)};
        s.SetFaceMaterial(f, m_nCurrentMaterial);
        unsigned int* corners = s.AddFace(f);
        corners[0] = v[0];
        corners[1] = v[1];
        corners[2] = v[2];
        ++m_materialFaceCounters[m_nCurrentMaterial];
        if (info.perVertex) {
          for (unsigned int c = 0; c < channels; ++c) {
            unsigned int* uv = s.AddUVFace((unsigned char)c, f, false);
            uv[0] = v[0];
            uv[1] = v[1];
            uv[2] = v[2];
          }
        }
        ++m_nCurFaces;
        r += 3 * q + 1;
        break;
      }
      case MRTRACK_CHANGE_FACE_INDEX:
        face = MRReadIndex(r + 1, q);
        // The texture records of this face follow: their faces are asked
        // for now, so that both misses overlap.
        if (!info.perVertex) s.PrefetchUVFaces(face, channels);
        if (corner != 0) {
          s.GetFaceIndexes(face)[corner - 1] = m0;
          if (info.perVertex)
            for (unsigned int c = 0; c < channels; ++c) s.GetUVIndexes((unsigned char)c, face)[corner - 1] = m0;
        }
        r += q + 1;
        break;
      case MRTRACK_ADD_POINT:
      case MRTRACK_MOVE_POINT: {
        const bool add = MRRecordType(r[0]) == MRTRACK_ADD_POINT;
        float* p = add ? s.AddPoint(unsigned(m_nCurPoints)) : s.GetPoint(atomPoint);
        p[0] = MRReadFloat(r + 1);
        p[1] = MRReadFloat(r + 5);
        p[2] = MRReadFloat(r + 9);
        if (add) ++m_nCurPoints;
        r += 13;
        break;
      }
      case MRTRACK_ADD_UV_FACE: {
        unsigned int* uv =
            s.AddUVFace((unsigned char)l.ChannelOf(r), unsigned(m_nCurFaces) - 1, (r[0] & MRTRACK_UV_FACE_FLAG) != 0);
        uv[0] = MRReadIndex(r + 1, q);
        uv[1] = MRReadIndex(r + 1 + q, q);
        uv[2] = MRReadIndex(r + 1 + 2 * q, q);
        r += uvFaceSize;
        break;
      }
      case MRTRACK_CHANGE_UV_FACE_INDEX:
        s.GetUVIndexes((unsigned char)l.ChannelOf(r), face)[corner - 1] = MRReadIndex(r + 1, q);
        r += uvIndexSize;
        break;
      case MRTRACK_ADD_UV_POINT:
      case MRTRACK_MOVE_UV_POINT: {
        const unsigned int c = l.ChannelOf(r);
        float* p;
        const bool add = MRRecordType(r[0]) == MRTRACK_ADD_UV_POINT;
        if (add) p = s.AddUVPoint((unsigned char)c, m_uvCounters[c]++);
        else p = s.GetUVPoint((unsigned char)c, MRReadIndex(r + l.MoveUVIndexOffset(), q));
        for (int i = 0; i < l.u; ++i) p[i] = MRReadFloat(r + 1 + 4 * i);
        r += add ? uvPointSize : uvMoveSize;
        break;
      }
      default:
        // Point references have no effect on replay.
        r += l.SizeOf(r[0]);
        break;
    }
  }
}
