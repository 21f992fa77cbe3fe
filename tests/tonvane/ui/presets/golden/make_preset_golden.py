#!/usr/bin/env python3
"""Writes sample_preset.json, the reference preset of preset_manager_test.cpp.

Built from the format's rules apart from the C++ writer: the state blob is
packed here record by record. The component is sample_component.h with its
2-point table, after set(0.1, -3, true, {1, 0.5, 0.25, 0}).
"""
import struct


def fnv1a(name):
    h = 0x811c9dc5
    for b in name.encode():
        h = ((h ^ b) * 16777619) & 0xffffffff
    return h


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def pad16(data):
    return data + bytes(16 - len(data))


# (name, type, value bytes, default bytes, min bytes, max bytes, keyword, text)
params = [
    ('Gamma', 0, struct.pack('<f', 0.1), struct.pack('<f', 1.0), struct.pack('<f', 0.1), struct.pack('<f', 10.0),
     'continuous', '%.6f' % f32(0.1)),
    ('Steps', 1, struct.pack('<i', -3), struct.pack('<i', 2), struct.pack('<i', -5), struct.pack('<i', 5),
     'integral', '-3'),
    ('Enabled', 2, b'\x01', b'\x00', bytes(4), bytes(4), 'boolean', 'true'),
    ('Tint', 3, struct.pack('<4f', 1, 0.5, 0.25, 0), struct.pack('<4f', 1, 0.5, 0.25, 0), bytes(4), bytes(4),
     'color', '[1.000000, 0.500000, 0.250000, 0.000000]'),
]

blob = struct.pack('<Ii', 0x63763173, len(params))
for name, kind, value, default, lo, hi, _, _ in params:
    blob += struct.pack('<i', kind) + pad16(value) + pad16(default) + lo + hi + struct.pack('<I', fnv1a(name))

lines = ['{', '\t"plugin_name":"Tonvane",', '\t"plugin_version":"1.2.0",', '\t"parameter_count":%d,' % len(params),
         '\t"parameters":[']
for i, (name, _, _, _, _, _, keyword, text) in enumerate(params):
    lines += ['\t{', '\t\t"param_name":"%s",' % name, '\t\t"param_id":%d,' % fnv1a(name),
              '\t\t"param_type":"%s",' % keyword, '\t\t"param_value":%s' % text,
              '\t}' + (',' if i < len(params) - 1 else '')]
lines += ['\t],', '\t"plugin_state_size":%d,' % len(blob), '\t"plugin_state":[%s],' % ','.join(str(b) for b in blob),
          '\t"lut_edge_length":2,']
points = []
for i in range(8):
    points += [(i >> 2) * 0.75, ((i >> 1) & 1) * 0.5, (i & 1) * 0.125]
lines += ['\t"lut_points":[%s]' % ','.join('%.6f' % p for p in points), '}']

with open('sample_preset.json', 'wb') as f:
    f.write('\n'.join(lines).encode())
