#!/usr/bin/env python3
"""Writes the seed corpora of the service's fuzz targets into fuzz/corpus/.

Readers get small made-up files of each format (a header, a record or two and
an index; never the real data), the router a few requests encoded as
fuzz_router splits its input, the lookup pages the test fixtures' pages.
Run from anywhere: python3 fuzz/make_seeds.py
"""
import shutil
import struct
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def u(value, width):
    return value.to_bytes(width, "little")


# ---------------------------------------------------------------- IP readers
# The first byte picks the reader: 0 ip2region.db, 1 qqwry.ipdb.

def ip2region():
    text = b"A|0|B|C|D"
    f = bytearray(8) + u(7, 4) + text
    index = len(f)
    f += u(0, 4) + u(0x0A000000 - 1, 4) + u(((len(text) + 4) << 24) | 8, 4)
    f += u(0x0A000000, 4) + u(0xFFFFFFFF, 4) + u(((len(text) + 4) << 24) | 8, 4)
    f += b"Created by test at 2021/10/25"
    f[0:4] = u(index, 4)
    f[4:8] = u(index + 12, 4)
    return bytes(f)


def ipdb():
    """qqwry.ipdb-style: IPv4 1.0.0.0/8 and 114.114.0.0/16, IPv6 240e::/16."""
    ranges = [
        (b"\0" * 10 + b"\xff\xff" + bytes([1, 0, 0, 0]), 104, "美国\t弗吉尼亚州\t\t\t\tAT&T\tUS\tNA"),
        (b"\0" * 10 + b"\xff\xff" + bytes([114, 114, 0, 0]), 112, "中国\t江苏\t南京\t\tDNS服务器\t电信\tCN\tAS"),
        (bytes([0x24, 0x0E]) + b"\0" * 14, 16, "中国\t北京\t北京\t\t\t<中国电信>\tCN\tAS"),
    ]
    nodes = [[None, None]]
    for n, (address, length, _) in enumerate(ranges):
        node = 0
        for i in range(length):
            bit = (address[i // 8] >> (7 - i % 8)) & 1
            if i + 1 == length:
                nodes[node][bit] = ("record", n)
            else:
                if nodes[node][bit] is None:
                    nodes[node][bit] = len(nodes)
                    nodes.append([None, None])
                node = nodes[node][bit]
    count = len(nodes)
    data = bytearray(8)
    at = []
    for _, _, record in ranges:
        at.append(len(data))
        text = record.encode("utf-8")
        data += struct.pack(">H", len(text)) + text
    body = bytearray()
    for children in nodes:
        for child in children:
            value = count if child is None else count + at[child[1]] if isinstance(child, tuple) else child
            body += struct.pack(">I", value)
    body += data
    header = ('{"build":1789565555,"ip_version":3,"languages":{"CN":0},"node_count":%d,"fields":["country_name",'
              '"region_name","city_name","district_name","owner_domain","isp_domain","country_code",'
              '"continent_code"],"total_size":%d}' % (count, len(body))).encode()
    return struct.pack(">I", len(header)) + header + bytes(body)


# ---------------------------------------------------------------- phone readers
# The first byte picks: 0 a phone2region archive, 1 its blob (sealed and zipped
# by the target), 2 a BSON document.

def blob(records, entries, blocks=2):
    """records: texts; entries: (prefix, record number) ascending."""
    b = bytearray(20)
    offsets = []
    for r in records:
        data = r.encode("utf-8")
        offsets.append(len(b))
        b += bytes([len(data)]) + data
    block_index = len(b)
    entry_index = block_index + 4 * (blocks + 1)
    nxt = 0
    for block in range(blocks + 1):
        while nxt < len(entries) and (entries[nxt][0] - 1300000) // 256 < block:
            nxt += 1
        b += u(entry_index + 5 * nxt, 4)
    for prefix, record in entries:
        b += bytes([(prefix - 1300000) & 0xFF]) + u(offsets[record], 4)
    b[4:8] = u(20250201, 4)
    b[8:12] = u(20, 4)
    b[12:16] = u(block_index, 4)
    b[16:20] = u(entry_index, 4)
    b[0:4] = u(zlib.crc32(bytes(b[4:])), 4)
    return bytes(b)


def stored_zip(name, content, deflate):
    """A one-entry ZIP archive, written out by hand (no timestamps)."""
    crc = zlib.crc32(content)
    if deflate:
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        data = c.compress(content) + c.flush()
        method = 8
    else:
        data, method = content, 0
    name = name.encode()
    common = u(20, 2) + u(0, 2) + u(method, 2) + u(0, 2) + u(0x21, 2) + u(crc, 4) + u(len(data), 4) + \
        u(len(content), 4) + u(len(name), 2) + u(0, 2)
    local = u(0x04034B50, 4) + common + name + data
    central = u(0x02014B50, 4) + u(20, 2) + common + u(0, 2) + u(0, 2) + u(0, 2) + u(0, 4) + u(0, 4) + name
    end = u(0x06054B50, 4) + u(0, 2) + u(0, 2) + u(1, 2) + u(1, 2) + u(len(central), 4) + u(len(local), 4) + u(0, 2)
    return local + central + end


def bson(fields):
    body = b""
    for key, value in fields:
        v = value.encode("utf-8") + b"\0"
        body += b"\x02" + key.encode() + b"\0" + u(len(v), 4) + v
    body += b"\0"
    return u(len(body) + 4, 4) + body


# ---------------------------------------------------------------- router
# fuzz_router reads from the end: method chosen (1) and its number, path from
# the front (0), peer number; from the front: the path, the query (each ended
# by a backslash and one more byte), then the body.

METHODS = {"GET": 0, "POST": 1, "HEAD": 2}


def request(method, path, query="", body=b""):
    def text(s):
        return s.encode("latin-1").replace(b"\\", b"\\\\") + b"\\ "
    return text(path) + text(query) + body + bytes([0, 0, METHODS[method], 1])


def main():
    for target in ("fuzz_csv_data", "fuzz_ip_data", "fuzz_phone_data", "fuzz_router", "fuzz_lookup_pages"):
        shutil.rmtree(CORPUS / target, ignore_errors=True)
    write("fuzz_ip_data", "ip2region", b"\x00" + ip2region())
    write("fuzz_ip_data", "ipdb", b"\x01" + ipdb())

    records = ["重庆|重庆|404100|023|移动", "北京|北京|100000|010|联通虚拟"]
    entries = [(1300000, 0), (1300001, 1), (1300300, 0)]
    b = blob(records, entries)
    write("fuzz_phone_data", "archive-deflated", b"\x00" + stored_zip("phone2region.bin", b, True))
    write("fuzz_phone_data", "archive-stored", b"\x00" + stored_zip("phone2region.bin", b, False))
    write("fuzz_phone_data", "blob", b"\x01" + b)
    write("fuzz_phone_data", "bson", b"\x02" + bson([("86139", "移动"), ("8613900", "重庆市"), ("86", "中国")]))

    pages = [
        ("GET", "/", "", b""),
        ("GET", "/search.asp", "action=mobile&mobile=1390000", b""),
        ("GET", "/iii.asp", "title=023", b""),
        ("GET", "/iii.asp", "title=1390000-", b""),
        ("GET", "/ips.asp", "ip=1.2.4.8&action=2", b""),
        ("HEAD", "/ips.asp", "ip=www.example.cn/a&action=2", b""),
        ("GET", "/ips.asp", "ip=240e::1&action=2", b""),
        ("GET", "/api/ip", "ip=8.8.8.8", b""),
        ("GET", "/api/mobile", "number=13900000000", b""),
        ("GET", "/api/area-code", "code=0519", b""),
        ("GET", "/tools/getmyip.php", "", b""),
        ("GET", "/idsearch/index.asp", "action=idcard&userid=11010519491231002X&B1=%B2%E9+%D1%AF", b""),
        ("GET", "/post/search.asp", "area=%34%30%35%32%30%30&action=area2zip", b""),
        ("POST", "/post/Search.aspx", "", b"region=%D6%D8%C7%EC%CA%D0&county=%C1%BA%C6%BD%CF%D8"),
    ]
    for n, (method, path, query, body) in enumerate(pages):
        write("fuzz_router", "request%02d" % n, request(method, path, query, body))

    regions = ("\ufeff代码,一级行政区,二级行政区,名称,级别,状态,启用时间,变更/弃用时间,新代码\n"
               "500000,重庆市,,重庆市,省级,在用,1997,,\n"
               "500228,重庆市,直辖,梁平县,县级,弃用,1997,2016,500155\n"
               "500155,重庆市,直辖,梁平区,县级,在用,2016,,\n"
               "510000,四川省,,四川省,省级,在用,1981,,\n"
               "512300,四川省,,万县地区,地级,弃用,1981,1992,500101[1997]\n")
    write("fuzz_csv_data", "areacodes", b"\x00" + regions.encode("utf-8"))
    postal = ("province,city,county,longitude,latitude,zipCode\n"
              "重庆市,重庆市,重庆市,106.55,29.57,400000\n"
              "重庆市,重庆市,梁平县,107.8,30.67,405200\n"
              "重庆市,重庆市,梁平县,107.8,30.68,405200\n"
              "台湾省,台北市,中正区,121.5,25.03,100\n")
    write("fuzz_csv_data", "region-zip", b"\x01" + postal.encode("utf-8"))

    fixtures = ROOT / "tests" / "fixtures"
    for name in ("area_code", "id_card", "ip", "mobile", "mobile_six_cells", "postal_form", "postal_search"):
        write("fuzz_lookup_pages", name, (fixtures / (name + ".html")).read_bytes())


if __name__ == "__main__":
    main()
