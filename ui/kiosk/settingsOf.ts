// The look and flow settings as the screen uses them, read leniently from what the core passes on.
import { isLanguage, type Language } from './texts';
import type { Appearance, FlowSettings, KioskStatus, PaymentWay } from './kioskTypes';

const WAYS: PaymentWay[] = ['CARD', 'MEAL_CARD', 'CASH', 'COUNTER'];
const MODES = ['OFF', 'OPTIONAL', 'REQUIRED'] as const;

const record = (value: unknown): Record<string, unknown> => (value && typeof value === 'object' ? (value as Record<string, unknown>) : {});
const texts = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const numberOr = (value: unknown, fallback: number) => (typeof value === 'number' && value > 0 ? value : fallback);
const modeOf = (value: unknown) => (MODES as readonly unknown[]).includes(value) ? (value as FlowSettings['tableTent']) : 'OFF';

export function appearanceOf(status: KioskStatus | null): Appearance {
  const look = record(status?.appearance);
  const languages = texts(look.languages).filter(isLanguage) as Language[];
  const welcome = record(look.welcome);
  return {
    logoUrl: typeof look.logoUrl === 'string' && look.logoUrl ? look.logoUrl : null,
    slides: texts(look.slides),
    slideSeconds: numberOr(look.slideSeconds, 6),
    accentColor: typeof look.accentColor === 'string' ? look.accentColor : '#c2410c',
    languages: languages.length > 0 ? languages : ['tr'],
    payments: WAYS.filter((way) => texts(look.payments).includes(way)),
    welcome: look.welcome ? { title: welcome.title as string | undefined, subtitle: welcome.subtitle as string | undefined } : null,
  };
}

export function flowOf(status: KioskStatus | null): FlowSettings {
  const s = record(status?.settings);
  return {
    pickupNameMode: modeOf(s.pickupNameMode),
    tableTent: modeOf(s.tableTent),
    idleResetSeconds: numberOr(s.idleResetSeconds, 90),
    paymentIdleSeconds: numberOr(s.paymentIdleSeconds, 120),
    idlePromptSeconds: numberOr(s.idlePromptSeconds, 20),
    successSeconds: numberOr(s.successSeconds, 5),
    cashInfoSeconds: numberOr(s.cashInfoSeconds, 15),
    cashQrExpiryMinutes: numberOr(s.cashQrExpiryMinutes, 30),
    successMessage: s.successMessage,
  };
}

/** "#c2410c" → "rgba(194, 65, 12, 0.1)". */
export function tint(color: string, alpha = 0.1): string {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (!match) return `rgba(194, 65, 12, ${alpha})`;
  const [r, g, b] = match.slice(1).map((hex) => parseInt(hex, 16));
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

export const MEAL_CARD_NAMES: Record<string, string> = {
  PLUXEE: 'Pluxee',
  MULTINET: 'Multinet',
  EDENRED: 'Edenred',
  SETCARD: 'Setcard',
  METROPOL: 'Metropol',
};
