/** Scheme, then only letters, digits, dots, colons and hyphens, optionally one closing "/". */
export const HUB_ADDRESS = /^http:\/\/[A-Za-z0-9.:-]+\/?$/;

/** The device reaches its hub over plain HTTP only; the core refuses https addresses with this text. */
export const SECURE_HUB_REFUSED =
  "Güvenli (https) hub adresleri bu sürümde desteklenmiyor; hub'ın http:// ile başlayan adresini girin.";

/** Whether the typed address is one the device cannot reach because it asks for TLS. */
export function isSecureHubAddress(typed: string): boolean {
  return typed.trim().toLowerCase().startsWith('https://');
}
