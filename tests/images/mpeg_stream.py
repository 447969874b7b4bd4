#!/usr/bin/env python3
"""A small MPEG-1 program stream for Video CD images: pack headers, a system
header and video packets of 2324 bytes (one Form 2 sector each) carrying
a 352x288 25 fps sequence of I pictures whose slices hold filler bytes,
each packet with its time stamp and each GOP with its time code (SVCD
search data counts from them).
Only the headers matter: vcdimager reads them, no one decodes the
pictures.

mpeg_stream.py OUT FRAMES
"""
import sys, struct
def bits(fields):
    v=0; n=0
    for val,w in fields:
        v=(v<<w)|(val&((1<<w)-1)); n+=w
    assert n%8==0
    return v.to_bytes(n//8,'big')
def pack(scr, mux):
    return b'\x00\x00\x01\xba'+bits([(2,4),(scr>>30,3),(1,1),(scr>>15,15),(1,1),(scr,15),(1,1),(1,1),(mux,22),(1,1)])
def syshdr(mux):
    body=bits([(1,1),(mux,22),(1,1),(0,6),(0,1),(0,1),(1,1),(1,1),(1,1),(1,5),(0xff,8)])+bits([(0xe0,8),(3,2),(1,1),(46,13)])
    return b'\x00\x00\x01\xbb'+struct.pack('>H',len(body))+body
def pes(sid, data, pts=None):
    if pts is None:
        hdr=b'\x0f'
    else:
        hdr=bits([(2,4),(pts>>30,3),(1,1),(pts>>15,15),(1,1),(pts,15),(1,1)])
    return b'\x00\x00\x01'+bytes([sid])+struct.pack('>H',len(hdr)+len(data))+hdr+data
def video(frames):
    es=b'\x00\x00\x01\xb3'+bits([(352,12),(288,12),(8,4),(3,4),(2875,18),(1,1),(20,10),(1,1),(0,1),(0,1)])
    for f in range(frames):
        if f%12==0:
            es+=b"\x00\x00\x01\xb8"+bits([(0,1),(0,5),(f//1500,6),(1,1),(f//25%60,6),(f%25,6),(1,1),(0,1),(0,5)])
        es+=b'\x00\x00\x01\x00'+bits([(f%12,10),(1,3),(0xffff,16),(0,3)])
        for row in range(18):
            es+=b'\x00\x00\x01'+bytes([row+1])+b'\x40'+b'\x88'*60
    es+=b'\x00\x00\x01\xb7'
    return es
es=video(int(sys.argv[2]))
mux=3528
out=b''
scr=0
chunk=2324-12-18-6
first=True
i=0
while i<len(es):
    d=es[i:i+2000]; i+=2000
    p=pack(scr,mux)
    if first:
        p+=syshdr(mux); first=False
    p+=pes(0xe0,d, pts=scr+9000)
    pad=2324-len(p)
    if pad>6:
        p+=b'\x00\x00\x01\xbe'+struct.pack('>H',pad-6)+b'\xff'*(pad-6)
    out+=p.ljust(2324,b'\xff')
    scr+=1200
out+=b'\x00\x00\x01\xb9'
open(sys.argv[1],'wb').write(out)
