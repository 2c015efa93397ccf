// Fixed vectors for the field encryption tests, made with Node.js's own crypto module
// (HKDF-SHA-256 and AES-256-GCM), independent of the OpenSSL code under test.
// Run: node make_vectors.js
'use strict';
const crypto = require('crypto');

const SALT_PREFIX = 'vedevo-s7jq-w5:';
const INFO = 'journal-data-encryption';

const cases = [
  { keyText: 'correct horse battery staple', dbName: 'journal_main',
    nonce: '000102030405060708090a0b', plain: 'Hello, world' },
  { keyText: '鍵テキスト🔑', dbName: '',
    nonce: 'ffeeddccbbaa998877665544', plain: '今日は晴れ。会議 10:00 ✅' },
  { keyText: 'k', dbName: '日記-2024',
    nonce: '5a5a5a5a0123456789abcdef', plain: 'a' },
  { keyText: 'k', dbName: '日記-2024',
    nonce: '0f1e2d3c4b5a69788796a5b4', plain: 'ab' },
];

// Payloads that decrypt under the key of ("k", "日記-2024") but are not usable text: raw
// bytes given in hex (invalid UTF-8, a cut-off character, and nothing at all).
const raw = [
  { keyText: 'k', dbName: '日記-2024', nonce: '111111111111111111111111', plainHex: 'fffe80' },
  { keyText: 'k', dbName: '日記-2024', nonce: '222222222222222222222222', plainHex: 'e381' },
  { keyText: 'k', dbName: '日記-2024', nonce: '333333333333333333333333', plainHex: '' },
];

for (const c of [...cases, ...raw]) {
  const key = Buffer.from(crypto.hkdfSync('sha256', Buffer.from(c.keyText, 'utf8'),
    Buffer.from(SALT_PREFIX + c.dbName, 'utf8'), Buffer.from(INFO, 'utf8'), 32));
  const nonce = Buffer.from(c.nonce, 'hex');
  const cipher = crypto.createCipheriv('aes-256-gcm', key, nonce);
  const body = Buffer.concat([cipher.update(c.plainHex !== undefined ? Buffer.from(c.plainHex, 'hex') : Buffer.from(c.plain, 'utf8')), cipher.final()]);
  const tag = cipher.getAuthTag();
  const text = 'enc:v1:' + Buffer.concat([nonce, tag, body]).toString('base64');
  console.log(JSON.stringify({ ...c, key: key.toString('hex'), encrypted: text }));
}
