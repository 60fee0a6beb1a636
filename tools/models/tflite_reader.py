"""A small reader for the TFLite FlatBuffers files of the face models.

Reads only the schema fields these models use. A FlatBuffers table starts with an int32
offset back to its vtable; field n's offset inside the table sits at vtable byte 4 + 2 n.
"""
import struct

import numpy as np


class Table:
    def __init__(self, buf, pos):
        self.buf = buf
        self.pos = pos
        self.vt = pos - struct.unpack_from('<i', buf, pos)[0]
        self.vt_size = struct.unpack_from('<H', buf, self.vt)[0]

    def _field(self, n):
        slot = 4 + 2 * n
        if slot >= self.vt_size:
            return 0
        return struct.unpack_from('<H', self.buf, self.vt + slot)[0]

    def has(self, n):
        return self._field(n) != 0

    def scalar(self, n, fmt, default=0):
        off = self._field(n)
        if not off:
            return default
        return struct.unpack_from('<' + fmt, self.buf, self.pos + off)[0]

    def _deref(self, n):
        off = self._field(n)
        if not off:
            return None
        at = self.pos + off
        return at + struct.unpack_from('<I', self.buf, at)[0]

    def table(self, n):
        at = self._deref(n)
        return None if at is None else Table(self.buf, at)

    def _vector(self, n):
        at = self._deref(n)
        if at is None:
            return None, 0
        return at + 4, struct.unpack_from('<I', self.buf, at)[0]

    def vector(self, n, fmt):
        start, count = self._vector(n)
        if start is None:
            return []
        return list(struct.unpack_from('<%d%s' % (count, fmt), self.buf, start))

    def bytes(self, n):
        start, count = self._vector(n)
        if start is None:
            return b''
        return bytes(self.buf[start:start + count])

    def string(self, n):
        return self.bytes(n).decode('utf-8')

    def tables(self, n):
        start, count = self._vector(n)
        if start is None:
            return []
        out = []
        for i in range(count):
            at = start + 4 * i
            out.append(Table(self.buf, at + struct.unpack_from('<I', self.buf, at)[0]))
        return out


TENSOR_TYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}


class Tensor:
    def __init__(self, index, shape, dtype, name, data):
        self.index = index
        self.shape = shape
        self.dtype = dtype
        self.name = name
        self.data = data  # numpy array for constants, None for activations


class Operator:
    def __init__(self, code, custom, inputs, outputs, options, custom_options):
        self.code = code
        self.custom = custom
        self.inputs = inputs
        self.outputs = outputs
        self.options = options  # Table or None
        self.custom_options = custom_options


class Model:
    def __init__(self, tensors, operators, inputs, outputs):
        self.tensors = tensors
        self.operators = operators
        self.inputs = inputs
        self.outputs = outputs


def read_model(data):
    if data[4:8] != b'TFL3':
        raise ValueError('not a TFLite model (no TFL3 identifier)')
    root = Table(data, struct.unpack_from('<I', data, 0)[0])
    codes = []
    for oc in root.tables(1):
        code = max(oc.scalar(0, 'b'), oc.scalar(3, 'i'))
        codes.append((code, oc.string(1) if oc.has(1) else ''))
    buffers = [b.bytes(0) for b in root.tables(4)]
    subgraphs = root.tables(2)
    if len(subgraphs) != 1:
        raise ValueError('expected one subgraph, found %d' % len(subgraphs))
    sg = subgraphs[0]
    tensors = []
    for i, t in enumerate(sg.tables(0)):
        shape = t.vector(0, 'i')
        ttype = t.scalar(1, 'b')
        if ttype not in TENSOR_TYPES:
            raise ValueError('tensor %d: unsupported type %d' % (i, ttype))
        dtype = TENSOR_TYPES[ttype]
        raw = buffers[t.scalar(2, 'I')] if t.scalar(2, 'I') < len(buffers) else b''
        arr = None
        if raw:
            arr = np.frombuffer(raw, dtype=dtype).reshape(shape if shape else ())
        tensors.append(Tensor(i, shape, dtype, t.string(3), arr))
    operators = []
    for op in sg.tables(3):
        code, custom = codes[op.scalar(0, 'I')]
        operators.append(Operator(code, custom, op.vector(1, 'i'), op.vector(2, 'i'),
                                  op.table(4) if op.has(4) else None, op.bytes(5)))
    return Model(tensors, operators, sg.vector(1, 'i'), sg.vector(2, 'i'))
