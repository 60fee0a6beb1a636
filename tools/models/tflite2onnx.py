#!/usr/bin/python3
"""Converts the face models from TFLite to ONNX that OpenCV 4.6's DNN module reads.

Usage: tflite2onnx.py INPUT.tflite OUTPUT.onnx

Covers the operators the four face models use. Activations are kept NCHW in the ONNX
graph (the TFLite graph is NHWC): weights are transposed once here, axes are mapped, and a
tensor is transposed back to NHWC only where a reshape needs TFLite's memory order.
OpenCV 4.6 refuses Clip with bounds given as inputs and float16 weights, so ReLU6 is written
as Relu(x) - Relu(x - 6), hard-swish as x * HardSigmoid(x), and every weight is float32.
The output is deterministic: the same input gives the same bytes.
"""
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from tflite_reader import read_model

NHWC_TO_NCHW = {0: 0, 1: 2, 2: 3, 3: 1}

# Builtin operator codes.
ADD, AVERAGE_POOL_2D, CONCATENATION, CONV_2D, DEPTHWISE_CONV_2D = 0, 1, 2, 3, 4
DEQUANTIZE, LOGISTIC, MAX_POOL_2D, MUL, RELU, RELU6, RESHAPE = 6, 14, 17, 18, 19, 21, 22
RESIZE_BILINEAR, CUSTOM, PAD, MEAN, SUB, PRELU, HARD_SWISH = 23, 32, 34, 40, 41, 54, 117


def same_pads(size, k, stride, dilation=1):
    """TFLite SAME padding along one axis: (before, after), the smaller half before."""
    total = max((-(-size // stride) - 1) * stride + (k - 1) * dilation + 1 - size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes = []
        self.initializers = []
        self.names = {}      # TFLite tensor index -> ONNX value name
        self.consts = {}     # TFLite tensor index -> float32/int numpy array (TFLite layout)
        self.counter = 0
        for t in model.tensors:
            if t.data is not None:
                self.consts[t.index] = t.data

    # --- naming and constants -------------------------------------------------------
    def fresh(self, hint):
        self.counter += 1
        return '%s_%d' % (hint, self.counter)

    def const(self, array, hint='c'):
        name = self.fresh(hint)
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def value(self, index):
        """ONNX name of a tensor; constants become initialisers (4-D ones in NCHW)."""
        if index in self.names:
            return self.names[index]
        if index in self.consts:
            arr = self.consts[index].astype(np.float32)
            if arr.ndim == 4:
                arr = arr.transpose(0, 3, 1, 2)
            name = self.const(arr, 'w')
            self.names[index] = name
            return name
        raise ValueError('tensor %d (%s) used before it is made' % (index, self.m.tensors[index].name))

    def shape(self, index):
        return self.m.tensors[index].shape

    def node(self, op, inputs, hint, **attrs):
        out = self.fresh(hint)
        self.nodes.append(helper.make_node(op, inputs, [out], name=out, **attrs))
        return out

    # --- activations ----------------------------------------------------------------
    def relu6(self, x):
        shifted = self.node('Sub', [x, self.const(np.array([6], np.float32), 'six')], 'sub6')
        return self.node('Sub', [self.node('Relu', [x], 'relu'),
                                 self.node('Relu', [shifted], 'relu')], 'relu6')

    def fused(self, x, activation):
        if activation == 0:
            return x
        if activation == 1:
            return self.node('Relu', [x], 'relu')
        if activation == 3:
            return self.relu6(x)
        raise ValueError('unsupported fused activation %d' % activation)

    def finish(self, op, x):
        """Binds the operator's single output to x."""
        self.names[op.outputs[0]] = x

    # --- operators ------------------------------------------------------------------
    def conv(self, op, depthwise):
        o = op.options
        in_shape, w_shape = self.shape(op.inputs[0]), self.shape(op.inputs[1])
        stride_w, stride_h = o.scalar(1, 'i', 1), o.scalar(2, 'i', 1)
        if depthwise:
            act, dil_w, dil_h = o.scalar(4, 'b'), o.scalar(5, 'i', 1), o.scalar(6, 'i', 1)
        else:
            act, dil_w, dil_h = o.scalar(3, 'b'), o.scalar(4, 'i', 1), o.scalar(5, 'i', 1)
        kh, kw = w_shape[1], w_shape[2]
        w = self.consts[op.inputs[1]].astype(np.float32)
        if depthwise:  # [1, kh, kw, C*m] -> [C*m, 1, kh, kw]
            w = w.transpose(3, 0, 1, 2)
            group = in_shape[3]
        else:  # [out, kh, kw, in] -> [out, in, kh, kw]
            w = w.transpose(0, 3, 1, 2)
            group = 1
        pads = [0, 0, 0, 0]
        if o.scalar(0, 'b') == 0:
            top, bottom = same_pads(in_shape[1], kh, stride_h, dil_h)
            left, right = same_pads(in_shape[2], kw, stride_w, dil_w)
            pads = [top, left, bottom, right]
        inputs = [self.value(op.inputs[0]), self.const(w, 'w')]
        if len(op.inputs) > 2 and op.inputs[2] >= 0:
            inputs.append(self.const(self.consts[op.inputs[2]].astype(np.float32), 'b'))
        y = self.node('Conv', inputs, 'conv', kernel_shape=[kh, kw], strides=[stride_h, stride_w],
                      dilations=[dil_h, dil_w], pads=pads, group=group)
        self.finish(op, self.fused(y, act))

    def pool(self, op, kind):
        o = op.options
        in_shape = self.shape(op.inputs[0])
        stride_w, stride_h = o.scalar(1, 'i', 1), o.scalar(2, 'i', 1)
        kw, kh = o.scalar(3, 'i', 1), o.scalar(4, 'i', 1)
        pads = [0, 0, 0, 0]
        if o.scalar(0, 'b') == 0:
            top, bottom = same_pads(in_shape[1], kh, stride_h)
            left, right = same_pads(in_shape[2], kw, stride_w)
            pads = [top, left, bottom, right]
        y = self.node(kind, [self.value(op.inputs[0])], 'pool', kernel_shape=[kh, kw],
                      strides=[stride_h, stride_w], pads=pads)
        self.finish(op, self.fused(y, o.scalar(5, 'b')))

    def broadcast_const(self, index, rank):
        """A constant operand of an element-wise operator, laid out to broadcast in NCHW."""
        arr = self.consts[index].astype(np.float32)
        if rank == 4:
            arr = arr.reshape((1,) * (4 - arr.ndim) + arr.shape).transpose(0, 3, 1, 2)
        return self.const(arr, 'k')

    def binary(self, op, onnx_op):
        rank = len(self.shape(op.outputs[0]))
        inputs = []
        for i in op.inputs:
            if i in self.consts and i not in self.names:
                inputs.append(self.broadcast_const(i, rank))
            else:
                inputs.append(self.value(i))
        y = self.node(onnx_op, inputs, onnx_op.lower())
        self.finish(op, self.fused(y, op.options.scalar(0, 'b') if op.options else 0))

    def prelu(self, op):
        slope = self.consts[op.inputs[1]].astype(np.float32).reshape(-1, 1, 1)
        self.finish(op, self.node('PRelu', [self.value(op.inputs[0]), self.const(slope, 'slope')],
                                  'prelu'))

    def pad(self, op):
        paddings = self.consts[op.inputs[1]].astype(np.int64)  # [[before, after]] per NHWC axis
        order = [0, 3, 1, 2]
        pads = [int(paddings[a][0]) for a in order] + [int(paddings[a][1]) for a in order]
        y = self.node('Pad', [self.value(op.inputs[0]), self.const(np.array(pads, np.int64), 'pads')],
                      'pad', mode='constant')
        self.finish(op, y)

    def mean(self, op):
        axes = sorted(NHWC_TO_NCHW[int(a)] for a in np.ravel(self.consts[op.inputs[1]]))
        keep = op.options.scalar(0, 'b') if op.options else 0
        if axes != [2, 3]:
            raise ValueError('MEAN over axes other than height and width')
        self.finish(op, self.node('ReduceMean', [self.value(op.inputs[0])], 'mean', axes=axes,
                                  keepdims=1 if keep else 0))

    def resize(self, op):
        o = op.options
        align, half = o.scalar(2, 'b'), o.scalar(3, 'b')
        mode = 'align_corners' if align else ('half_pixel' if half else 'asymmetric')
        out = self.shape(op.outputs[0])
        sizes = np.array([out[0], out[3], out[1], out[2]], np.int64)
        empty = self.const(np.zeros(0, np.float32), 'empty')
        y = self.node('Resize', [self.value(op.inputs[0]), empty, empty, self.const(sizes, 'sizes')],
                      'resize', mode='linear', coordinate_transformation_mode=mode)
        self.finish(op, y)

    def reshape(self, op):
        x = self.value(op.inputs[0])
        if len(self.shape(op.inputs[0])) == 4:
            x = self.node('Transpose', [x], 'nhwc', perm=[0, 2, 3, 1])
        target = self.shape(op.outputs[0])
        y = self.node('Reshape', [x, self.const(np.array(target, np.int64), 'shape')], 'reshape')
        if len(target) == 4:
            y = self.node('Transpose', [y], 'nchw', perm=[0, 3, 1, 2])
        self.finish(op, y)

    def concat(self, op):
        axis = op.options.scalar(0, 'i')
        rank = len(self.shape(op.outputs[0]))
        if axis < 0:
            axis += rank
        if rank == 4:
            axis = NHWC_TO_NCHW[axis]
        y = self.node('Concat', [self.value(i) for i in op.inputs], 'concat', axis=axis)
        self.finish(op, self.fused(y, op.options.scalar(1, 'b')))

    def transpose_conv_bias(self, op):
        padding, stride_w, stride_h = struct.unpack('<3i', op.custom_options[:12])
        in_shape, out_shape = self.shape(op.inputs[0]), self.shape(op.outputs[0])
        w = self.consts[op.inputs[1]].astype(np.float32)  # [out, kh, kw, in]
        kh, kw = w.shape[1], w.shape[2]
        pads = [0, 0, 0, 0]
        extra = [0, 0]
        for axis, (n_in, n_out, k, s) in enumerate(((in_shape[1], out_shape[1], kh, stride_h),
                                                    (in_shape[2], out_shape[2], kw, stride_w))):
            total = (n_in - 1) * s + k - n_out
            if padding == 1 or total < 0:
                extra[axis] = max(-total, 0)
                total = max(total, 0)
            pads[axis], pads[axis + 2] = total // 2, total - total // 2
        inputs = [self.value(op.inputs[0]), self.const(w.transpose(3, 0, 1, 2), 'w'),
                  self.const(self.consts[op.inputs[2]].astype(np.float32), 'b')]
        attrs = dict(kernel_shape=[kh, kw], strides=[stride_h, stride_w], pads=pads)
        if any(extra):
            attrs['output_padding'] = extra
        self.finish(op, self.node('ConvTranspose', inputs, 'deconv', **attrs))

    def operator(self, op):
        code = op.code
        if code == DEQUANTIZE:
            self.consts[op.outputs[0]] = self.consts[op.inputs[0]].astype(np.float32)
        elif code in (CONV_2D, DEPTHWISE_CONV_2D):
            self.conv(op, code == DEPTHWISE_CONV_2D)
        elif code in (ADD, MUL, SUB):
            self.binary(op, {ADD: 'Add', MUL: 'Mul', SUB: 'Sub'}[code])
        elif code == MAX_POOL_2D:
            self.pool(op, 'MaxPool')
        elif code == AVERAGE_POOL_2D:
            self.pool(op, 'AveragePool')
        elif code == RELU:
            self.finish(op, self.node('Relu', [self.value(op.inputs[0])], 'relu'))
        elif code == RELU6:
            self.finish(op, self.relu6(self.value(op.inputs[0])))
        elif code == LOGISTIC:
            self.finish(op, self.node('Sigmoid', [self.value(op.inputs[0])], 'sigmoid'))
        elif code == HARD_SWISH:
            x = self.value(op.inputs[0])
            gate = self.node('HardSigmoid', [x], 'hsig', alpha=1.0 / 6.0, beta=0.5)
            self.finish(op, self.node('Mul', [x, gate], 'hswish'))
        elif code == PRELU:
            self.prelu(op)
        elif code == PAD:
            self.pad(op)
        elif code == MEAN:
            self.mean(op)
        elif code == RESIZE_BILINEAR:
            self.resize(op)
        elif code == RESHAPE:
            self.reshape(op)
        elif code == CONCATENATION:
            self.concat(op)
        elif code == CUSTOM and op.custom == 'Convolution2DTransposeBias':
            self.transpose_conv_bias(op)
        else:
            raise ValueError('unsupported operator %d %s' % (code, op.custom))

    def convert(self):
        inputs = []
        for i in self.m.inputs:
            t = self.m.tensors[i]
            n, h, w, c = t.shape
            self.names[i] = t.name
            inputs.append(helper.make_tensor_value_info(t.name, TensorProto.FLOAT, [n, c, h, w]))
        for op in self.m.operators:
            self.operator(op)
        outputs = []
        for i in self.m.outputs:
            t = self.m.tensors[i]
            shape = list(t.shape)
            if len(shape) == 4:
                shape = [shape[0], shape[3], shape[1], shape[2]]
            self.nodes.append(helper.make_node('Identity', [self.value(i)], [t.name], name=t.name))
            outputs.append(helper.make_tensor_value_info(t.name, TensorProto.FLOAT, shape))
        graph = helper.make_graph(self.nodes, 'model', inputs, outputs, self.initializers)
        model = helper.make_model(graph, producer_name='kadrio tflite2onnx',
                                  opset_imports=[helper.make_opsetid('', 11)])
        model.ir_version = 6
        onnx.checker.check_model(model)
        return model


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: tflite2onnx.py INPUT.tflite OUTPUT.onnx')
    with open(sys.argv[1], 'rb') as f:
        model = Converter(read_model(f.read())).convert()
    with open(sys.argv[2], 'wb') as f:
        f.write(model.SerializeToString(deterministic=True))


if __name__ == '__main__':
    main()
