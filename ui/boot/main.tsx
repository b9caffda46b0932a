import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { bridge } from '../common/bridge';
import { BootApp } from './BootApp';
import './boot.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BootApp bridge={bridge()} />
  </StrictMode>,
);
