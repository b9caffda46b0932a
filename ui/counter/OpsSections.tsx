import type { ReactNode } from 'react';
import type { Actions } from '../common/actions';
import type { SectionId } from './sections';
import { AccountsSection } from './accounts/AccountsSection';
import { RefundsSection } from './refunds/RefundsSection';
import { ShiftSection } from './shift/ShiftSection';

/** The counter's operations sections beside the sale; null for a section this build does not have. */
export function opsSection(section: SectionId, actions: Actions): ReactNode | null {
  switch (section) {
    case 'refunds':
      return <RefundsSection actions={actions} />;
    case 'collect':
      return <AccountsSection actions={actions} />;
    case 'close':
      return <ShiftSection actions={actions} />;
    default:
      return null;
  }
}
