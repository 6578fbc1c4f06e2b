#!/usr/bin/env python3
"""Independent Blowfish reference for the cipher's known-answer tests.

Derives the initial P-array and S-boxes from the hexadecimal digits of pi (computed here,
not copied), checks the result against published Blowfish vectors with the usual big-endian
half packing, then prints vectors with the little-endian half packing the update files use.

    python3 blowfish_reference.py            # check + print the vectors of the C++ test
    python3 blowfish_reference.py --tables   # print the initial tables as C++ initialisers
    python3 blowfish_reference.py --key TEXT # vectors for a build key (its NUL included)
"""
import sys

WORDS = 18 + 4 * 256
MASK = 0xFFFFFFFF


def pi_fraction_words(count):
    """The first `count` 32-bit words of the fractional part of pi (Machin's formula)."""
    digits = count * 8 + 16  # hex digits, with guard digits
    scale = 1 << (4 * digits)

    def arctan_inv(x):
        total, term, n, sign = 0, scale // x, 1, 1
        while term:
            total += sign * (term // n)
            term //= x * x
            n += 2
            sign = -sign
        return total

    pi = 16 * arctan_inv(5) - 4 * arctan_inv(239)
    frac = pi - 3 * scale
    frac >>= 4 * 16  # drop the guard digits
    return [(frac >> (32 * (count - 1 - i))) & MASK for i in range(count)]


WORDS_OF_PI = pi_fraction_words(WORDS)
P_INIT = WORDS_OF_PI[:18]
S_INIT = [WORDS_OF_PI[18 + 256 * b:18 + 256 * (b + 1)] for b in range(4)]


class Blowfish:
    def __init__(self, key):
        self.p = list(P_INIT)
        self.s = [list(box) for box in S_INIT]
        k = 0
        for i in range(18):
            word = 0
            for _ in range(4):
                word = (word << 8) | key[k % len(key)]
                k += 1
            self.p[i] ^= word
        left = right = 0
        for i in range(0, 18, 2):
            left, right = self._encipher(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, 256, 2):
                left, right = self._encipher(left, right)
                box[i], box[i + 1] = left, right

    def _f(self, x):
        s = self.s
        h = (s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) & MASK
        return ((h ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF]) & MASK

    def _encipher(self, left, right):
        for i in range(16):
            left ^= self.p[i]
            right ^= self._f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[17], right ^ self.p[16]

    def encipher_block(self, block, order):
        left = int.from_bytes(block[:4], order)
        right = int.from_bytes(block[4:], order)
        left, right = self._encipher(left, right)
        return left.to_bytes(4, order) + right.to_bytes(4, order)


# Published vectors (key, plaintext, ciphertext), big-endian half packing.
PUBLISHED = [
    ("0000000000000000", "0000000000000000", "4EF997456198DD78"),
    ("FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"),
    ("3000000000000000", "1000000000000001", "7D856F9A613063F2"),
    ("1111111111111111", "1111111111111111", "2466DD878B963C9D"),
    ("0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"),
]

# Little-endian vectors printed for the C++ test: (key bytes, plaintext hex).
LITTLE_ENDIAN_CASES = [
    (bytes(8), "0000000000000000"),
    (bytes.fromhex("0123456789ABCDEF"), "0000000000000001"),
    (b"test key\0", "0011223344556677"),
    (b"test key", "0011223344556677"),
    (bytes(range(37)), "FFFFFFFFFFFFFFFF"),
]


def check_published():
    for key, plain, cipher in PUBLISHED:
        got = Blowfish(bytes.fromhex(key)).encipher_block(bytes.fromhex(plain), "big")
        if got.hex().upper() != cipher:
            sys.exit(f"published vector failed: key {key}: {got.hex()} != {cipher}")


def print_tables():
    print("// P-array")
    print(", ".join(f"0x{w:08X}" for w in P_INIT))
    for b, box in enumerate(S_INIT):
        print(f"// S-box {b}")
        for i in range(0, 256, 6):
            print(", ".join(f"0x{w:08X}" for w in box[i:i + 6]) + ",")


def main():
    check_published()
    if "--tables" in sys.argv:
        print_tables()
        return
    if "--key" in sys.argv:  # vectors for a build key: the text and its terminating NUL
        key = sys.argv[sys.argv.index("--key") + 1].encode() + b"\0"
        for plain in ("0000000000000000", "0000000000000001"):
            got = Blowfish(key).encipher_block(bytes.fromhex(plain), "little")
            print(f'{{"{plain}", "{got.hex().upper()}"}},')
        return
    print("published vectors: ok")
    for key, plain in LITTLE_ENDIAN_CASES:
        got = Blowfish(key).encipher_block(bytes.fromhex(plain), "little")
        print(f'{{"{key.hex().upper()}", "{plain}", "{got.hex().upper()}"}},')


if __name__ == "__main__":
    main()
